#pragma once
// Named points where tests can simulate a crash: inside multi-row writes,
// and between the steps of an exchange with the online server.
#include <functional>

using FaultHook = std::function<void(const char* point)>;
void SetFaultHook(FaultHook hook);  // empty: no hook
void FaultPoint(const char* point);
