#include "datastore/faultpoint.h"

#include "datastore/bmdb.h"  // the layer's reset of its program-wide state

namespace {
FaultHook g_hook;
}

void SetFaultHook(FaultHook hook) { g_hook = std::move(hook); }
void FaultPoint(const char* point) {
    if (g_hook) g_hook(point);
}
