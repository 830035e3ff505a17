#include "mapgen/mapstore.h"

#include <stdexcept>

namespace {
IMapStore* g_store = nullptr;
}

void SetMapStore(IMapStore* store) { g_store = store; }

IMapStore& MapStore() {
    if (!g_store) throw std::logic_error("no map store installed");
    return *g_store;
}
