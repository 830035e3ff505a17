// Members of the game clock's part that the adventure's load and window call.
// They do nothing until the clock's own files replace this one.
#include "adventure/adventurecore.h"

void AdventureCore::Timer_Timer() {}
void AdventureCore::Show_Character_Stats() {}
void AdventureCore::Stop_All_Mantras() {}
void AdventureCore::Set_Mantra_Indicator(Int16, Int16) {}
Int16 AdventureCore::Count_Active_Mantras() { return 0; }
void AdventureCore::Apply_Player_Settings() {}
