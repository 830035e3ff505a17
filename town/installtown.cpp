/*
 * Installs the town rules into an adventure core, then the village window; the no-argument form
 * uses Adventure().
 */
#include "town/installtown.h"

#include "adventure/adventurecore.h"
#include "town/frmbank.h"
#include "town/townservices.h"

void InstallTownServices() { InstallTownServices(Adventure()); }

void InstallTownServices(AdventureCore& core) {
    InstallTownRules(core);
    Install_Village_Window();
}
