#pragma once
// Named points inside multi-row writes where tests can simulate a crash.
#include <functional>

using FaultHook = std::function<void(const char* point)>;
void SetFaultHook(FaultHook hook);  // empty: no hook
void FaultPoint(const char* point);
