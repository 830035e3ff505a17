/*
 * Numeric rules the game clock applies each tick. Every function reads only its arguments and
 * keeps no state, so each one can be tested alone.
 */
#include "adventure/clockrules.h"

#include "model/leadingnumber.h"

#include <array>

namespace clockrules {

RaceFactors Regen_Factors(Int16 race) {
    switch (race) {
        case 1: return {1.5, 0.75};  // Elf
        case 2: return {0.75, 2.0};  // Troll
        case 3: return {0.9, 1.3};   // Dwarf
        case 4: return {1.1, 0.5};   // Gnome
        default: return {1.0, 1.0};
    }
}

// Example: adjRegen 10 with the Elf mana factor 1.5 gives 15, which the temple doubles to 30.
// Drunkenness 5 then adds the whole part of 2.5, which is 2, for 32.
double Regen_Gain(Int16 adjRegen, double raceFactor, bool temple, Int32 drunk) {
    const double a = num::CInt(adjRegen * raceFactor);
    const double d = num::Int(drunk / 2.0);
    return (temple ? 2 * a : a) + d;
}

Int16 Speed_Mantra_Blows(Int32 mantra5) { return num::CInt(num::Int((mantra5 - 1) / 20.0 + 1)); }

Int32 Hitpoint_Color(Int16 hitpoints, Int16 adjHPMax) {
    if (hitpoints < num::Int(adjHPMax * 0.25)) return kRed;
    if (hitpoints < num::Int(adjHPMax * 0.5)) return kYellow;
    return kGreen;
}

Int32 Mana_Color(Int16 mana, Int16 manaMax) {
    if (mana < num::Int(manaMax * 0.25)) return kBlue;
    if (mana < num::Int(manaMax * 0.5)) return kMiddleBlue;
    return kDarkBlue;
}

double Wimpy_Value(const QString& text) { return mdlPublic::LeadingValue(text); }

// Example: a wimpy of 20 with a maximum of 150 gives 30, so the character flees at 29 hit points
// but not at 30.
bool Wimpy_Flees(double wimpy, Int16 adjHPMax, Int16 hitpoints) { return wimpy / 100.0 * adjHPMax > hitpoints; }

QString Sober_Line(Int32 roll) {
    static const std::array<const char*, 5> lines = {
        "Your head clears a little.",
        "You burp out the stench of alcohol.",
        "You sweat out some of the alcohol in your system.",
        "The grogginess clears up.",
        "You stumble around a little less.",
    };
    // A roll outside 1 to 5 gives an empty string instead of reading past the table.
    if (roll < 1 || roll > 5) return QString();
    return QString::fromLatin1(lines[static_cast<size_t>(roll - 1)]);
}

}  // namespace clockrules
