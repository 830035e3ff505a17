#pragma once
// The effect step of a cast: one row per effect code, each either refusing
// (after its own line) or returning the writes it will make. Every figure
// of the effect is worked out, with the range checks of 16 and 32 bits,
// before anything changes, so an overflow leaves character and target as
// they were; the cast runs the writes only once its own figures are known.
#include "model/numeric.h"

#include <functional>
#include <memory>

class AdventureCore;
class clsMonster;
class clsSpell;

namespace magic {

// The cast's working values: skill level L, race factor R, cost C and
// delay D (both may be changed by the effect; D may become fractional).
struct CastValues {
    double L = 0;
    double R = 1;
    double C = 0;
    double D = 0;
    Int16 Amount = 0;
    Int32 Difficulty = 0;
};

struct EffectPlan {
    bool took = false;  // false: refused, its line printed, nothing to do
    std::function<void()> apply;  // the effect's writes and lines
    std::shared_ptr<clsMonster> target;  // the monster a target effect works on
};

// False when no row has the code (the cast prints its own line).
bool Known_Effect(Int16 code);
// Plans the effect of the spell; on success C and D hold the discounted
// cost and delay.
EffectPlan Plan_Effect(AdventureCore& core, const clsSpell& spell, CastValues& v);

}  // namespace magic
