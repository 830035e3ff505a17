#include "adventure/services.h"

AdventureServices& Services() {
    static AdventureServices services;
    return services;
}

void ResetServices() { Services() = AdventureServices{}; }
