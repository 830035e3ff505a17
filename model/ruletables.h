#pragma once
// The game's rule tables: experience per level, monster experience, mantra
// costs and the words shown for races, skill ranks, play time and item power.
#include "model/numeric.h"

#include <QString>

namespace mdlPublic {

// Experience a level needs; 1000 for level 1 and below.
Int32 Exp_Table(Int16 level);
// Base experience of a monster built at a level (level 0 is a division by zero).
double Monster_Exp_Base(Int16 level);
// Mana to start, and per tick to keep, mantra 0..4 of the current character; 0 for any other index.
Int16 Mantra_Power(Int16 index);
QString Race_Name(Int16 race);
QString Skill_Rank_Title(Int16 points);
QString Format_Play_Time(Int32 minutes);
QString Power_Word(Int16 value);

}  // namespace mdlPublic
