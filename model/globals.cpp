/*
 * Defines the shared display settings and play position, and the routine that puts the display
 * settings back to their start-up values.
 */
#include "model/globals.h"

QString DisplayFont = QStringLiteral("Arial");
// Until Set_Default_Display runs, every colour here is 0 and only the font holds its start-up
// value.
Int32 Color_PlayerHit = 0;
Int32 Color_MonsterHit = 0;
Int32 Color_MonsterDrop = 0;
Int32 Color_PlayerDie = 0;
Int32 Color_GetItem = 0;
Int32 Color_MonsterDeath = 0;
Int32 Color_SpellCast = 0;
Int32 Color_Mantra = 0;
Int16 Filter_PlayerMiss = 0;
Int16 Filter_MonsterMiss = 0;

void Set_Default_Display() {
    DisplayFont = QStringLiteral("Arial");
    Color_PlayerHit = 0xFFFF;
    Color_MonsterHit = 0xFF;
    Color_MonsterDrop = 0xFF00;
    Color_PlayerDie = 0xFF0000;
    Color_GetItem = 0xFFFF;
    Color_MonsterDeath = 0xFFFF;
    Color_SpellCast = 0xFFFF00;
    Color_Mantra = 0xFFFF00;
    Filter_PlayerMiss = num::False;
    Filter_MonsterMiss = num::False;
}

// Both start at 0, and nothing in this file changes them afterwards.
Int32 CurrentDungeon = 0;
Int16 Location = 0;
