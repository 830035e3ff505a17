#pragma once
// Plugs the town's rules into the adventure: its hooks and the handlers of
// the controls it owns. The program calls it once; tests call it with the
// core they drive.
class AdventureCore;

void InstallTownServices();
void InstallTownServices(AdventureCore& core);
