#pragma once
// Small pieces the item effects and the special attacks share.
#include "model/mdlpublic.h"
#include "model/numeric.h"
#include "model/random.h"

namespace fx {

// One draw of the shared random source, as the formulas use it.
inline double Draw() { return static_cast<double>(Rnd()); }

// Re-seeds the source, then rolls 1 to 100 against a chance in percent:
// 100 always passes, 0 or less never does.
inline bool Chance_Roll(Int16 percent) {
    RandomSeed = mdlPublic::Random_Seed();
    return num::Int(Draw() * 100 + 1) <= percent;
}

template <typename T>
T CappedAt(T v, T cap) {
    return v > cap ? cap : v;
}

}  // namespace fx
