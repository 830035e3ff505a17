#pragma once
// The four attribute auras of a character (potions, spells and item effects
// give them; the game clock lets them fade): each has its points, its ticks
// left and the field of the running bonus record it feeds.
#include "model/numeric.h"

#include <cstdint>

class clsBonus;
class clsPlayer;

enum class AttributeAura { Strength, Intelligence, Dexterity, Wisdom };

struct AuraFields {
    Int16 (*amount)(const clsPlayer&);
    void (*setAmount)(clsPlayer&, Int16);
    int64_t (*time)(const clsPlayer&);
    void (*setTime)(clsPlayer&, int64_t);
    Int16 (*bonus)(const clsBonus&);
    void (*setBonus)(clsBonus&, Int16);
};

const AuraFields& Aura_Fields(AttributeAura aura);

// A stronger aura replaces the running one: its points leave the bonus, the
// new points go on, and the time starts again. False, changing nothing, when
// the running aura is as strong or stronger. The bonus is worked out whole
// before anything is stored, so an overflow (error 6) leaves the aura as it was.
bool Replace_Aura(clsPlayer& player, AttributeAura aura, Int16 points, int64_t ticks);
