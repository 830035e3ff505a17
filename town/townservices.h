#pragma once
// The town's rules plugged into the adventure: its hooks and the handlers of
// the controls it owns (inventory, magic, the village's places). The
// windows' part comes on top of it (town/installtown.h); tests of the rules
// install this alone.
class AdventureCore;

void InstallTownRules(AdventureCore& core);
