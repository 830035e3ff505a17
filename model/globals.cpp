#include "model/globals.h"

QString DisplayFont = QStringLiteral("Arial");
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

Int32 CurrentDungeon = 0;
Int16 Location = 0;
