#pragma once
// The game clock's small rules that need nothing but numbers: regeneration
// by race, the speed mantra's extra blows, the panel colours at their
// thresholds, the flee test and the sobering lines.
#include "model/numeric.h"

#include <QString>

namespace clockrules {

// How strongly a race regenerates mana and hit points; every code other
// than 1 to 4 regenerates as a human does.
struct RaceFactors {
    double mana;
    double hp;
};
RaceFactors Regen_Factors(Int16 race);

// One tick's regeneration on top of the current value: the adjusted regen
// times the race factor, rounded half to even, doubled in the temple, plus
// the whole part of half the drunkenness (which the temple does not double).
double Regen_Gain(Int16 adjRegen, double raceFactor, bool temple, Int32 drunk);

// The extra blows the speed mantra gives at its chosen level: 1 for levels
// 1 to 20, 2 for 21 to 40 and so on, none at level 0.
Int16 Speed_Mantra_Blows(Int32 mantra5);

// Background colours of the hit-point and mana figures.
constexpr Int32 kRed = 0xFF, kYellow = 0xFFFF, kGreen = 0xFF00;
constexpr Int32 kBlue = 0xFF0000, kMiddleBlue = 0xC00000, kDarkBlue = 0x800000;
Int32 Hitpoint_Color(Int16 hitpoints, Int16 adjHPMax);
// Judged against the maximum without its equipment bonus.
Int32 Mana_Color(Int16 mana, Int16 manaMax);

// The flee percentage as the text box holds it: its leading number, 0 when
// there is none.
double Wimpy_Value(const QString& text);
// Strictly below the percentage of the adjusted maximum.
bool Wimpy_Flees(double wimpy, Int16 adjHPMax, Int16 hitpoints);

// The sobering line for a roll of 1 to 5.
QString Sober_Line(Int32 roll);

}  // namespace clockrules
