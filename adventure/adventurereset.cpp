// The adventure layer's reset: what a fresh program has of it. Its windows
// have their own reset (frmstart.h), run before this one.
#include "adventure/adventurecore.h"
#include "adventure/services.h"

void ResetAdventureState() {
    ResetServices();
    Renew_Adventure();
}
