#pragma once
// Character creation's rules: a race's five statistic draws, the hit points
// and mana they give, the starting gold, the checks on a name and the
// storing of the new character with its starting weapon. The creation
// window shows what Roll_Stats returns and hands the player's choices to
// Store_New_Character.
#include "model/numeric.h"

#include <QString>
#include <memory>

class clsBMDB;
class clsPlayer;

namespace newchar {

// Every character starts with this much gold.
constexpr Int32 StartingGold = 1000;

// What one roll gives a new character.
struct RolledStats {
    Int16 Str = 0;
    Int16 Wis = 0;
    Int16 Dex = 0;
    Int16 Intel = 0;
    Int16 Con = 0;
    Int16 Hitpoints = 0;
    Int16 Mana = 0;
    Int32 Gold = StartingGold;
    bool operator==(const RolledStats&) const = default;
};

// Five draws of the random source, in the race's order and ranges; a race
// code other than 1 to 4 rolls as Human. Hit points come from constitution
// and mana from intelligence.
RolledStats Roll_Stats(Int16 race);

// Hit points from constitution, or mana from intelligence: the value over
// 100, plus 1, times 50, one rounding per step, then the whole part.
Int16 Points_From(Int16 stat);

// The checks on a new character in their order, each refusal shown in a
// box: a name, a roll, not the default name, nothing the character list
// cannot hold. True when the character may be stored.
bool Validate_Character(const QString& name, bool rolled);

// What the player chose on the creation window.
struct Choice {
    QString Name;
    QString Desc;
    RolledStats Stats;
    bool Hardcore = false;
};

// Writes the choice into p (a blank character holding the chosen race and
// gender) and stores it with one starting weapon. On success the current
// character becomes the one read back from the file (a blank one when that
// read fails), "Player Created." is shown and the result is true. On a
// failed save "Error saving." is shown, nothing stays stored, p keeps what
// was written into it, numbered -1, and the result is false.
bool Store_New_Character(clsBMDB& db, const std::shared_ptr<clsPlayer>& p, const Choice& choice);

}  // namespace newchar
