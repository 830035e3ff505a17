#pragma once
// Program-wide state shared by the windows and rules.
#include "model/numeric.h"

#include <QString>

// Display settings (defaults from Set_Default_Display).
extern QString DisplayFont;
extern Int32 Color_PlayerHit;
extern Int32 Color_MonsterHit;
extern Int32 Color_MonsterDrop;
extern Int32 Color_PlayerDie;
extern Int32 Color_GetItem;
extern Int32 Color_MonsterDeath;
extern Int32 Color_SpellCast;
extern Int32 Color_Mantra;
extern Int16 Filter_PlayerMiss;  // flags: -1 true, 0 false
extern Int16 Filter_MonsterMiss;
// Puts the display settings above to their start-up values: the font Arial,
// the eight message colours and both filters off.
void Set_Default_Display();

// The last dungeon of this version: its map is fixed, every other one is
// generated.
constexpr Int16 LastDungeon = 10;
// The dungeon being played (1 to LastDungeon) and where the character
// stands: 0 village, 1 shop, 2 temple, 3 dungeon, 4 pub.
extern Int32 CurrentDungeon;
extern Int16 Location;
