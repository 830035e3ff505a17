#pragma once
// Plugs the town into the adventure: its rules (town/townservices.h) and the
// bank's dialog with the village's look in the adventure window. The
// program calls it once; window tests call it with the core they drive.
class AdventureCore;

void InstallTownServices();
void InstallTownServices(AdventureCore& core);
