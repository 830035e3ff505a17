/*
 * Lets one routine handle all four attribute auras. A table of function pointers gives, for each
 * AttributeAura, the player's aura points and ticks and the matching field of the player's bonus
 * record. Replace_Aura reads and writes only through that table.
 */
#include "model/aura.h"

#include "model/bonus.h"
#include "model/player.h"

namespace {
// One entry per aura, in the enum's order, since Aura_Fields indexes by the enum's value. The
// lambdas capture nothing, so they convert to the plain function pointers AuraFields holds.
const AuraFields kAuras[] = {
    {[](const clsPlayer& c) { return c.Str_Aura_Amount(); }, [](clsPlayer& c, Int16 v) { c.SetStr_Aura_Amount(v); },
     [](const clsPlayer& c) -> int64_t { return c.Str_Aura_Time(); },
     [](clsPlayer& c, int64_t t) { c.SetStr_Aura_Time(t); },
     [](const clsBonus& b) { return b.Str(); }, [](clsBonus& b, Int16 v) { b.SetStr(v); }},
    {[](const clsPlayer& c) { return c.Int_Aura_Amount(); }, [](clsPlayer& c, Int16 v) { c.SetInt_Aura_Amount(v); },
     [](const clsPlayer& c) -> int64_t { return c.Int_Aura_Time(); },
     [](clsPlayer& c, int64_t t) { c.SetInt_Aura_Time(t); },
     [](const clsBonus& b) { return b.Intel(); }, [](clsBonus& b, Int16 v) { b.SetIntel(v); }},
    {[](const clsPlayer& c) { return c.Dex_Aura_Amount(); }, [](clsPlayer& c, Int16 v) { c.SetDex_Aura_Amount(v); },
     [](const clsPlayer& c) -> int64_t { return c.Dex_Aura_Time(); },
     [](clsPlayer& c, int64_t t) { c.SetDex_Aura_Time(t); }, [](const clsBonus& b) { return b.Dex(); },
     [](clsBonus& b, Int16 v) { b.SetDex(v); }},
    {[](const clsPlayer& c) { return c.Wis_Aura_Amount(); }, [](clsPlayer& c, Int16 v) { c.SetWis_Aura_Amount(v); },
     [](const clsPlayer& c) -> int64_t { return c.Wis_Aura_Time(); },
     [](clsPlayer& c, int64_t t) { c.SetWis_Aura_Time(t); },
     [](const clsBonus& b) { return b.Wis(); }, [](clsBonus& b, Int16 v) { b.SetWis(v); }},
};
}  // namespace

const AuraFields& Aura_Fields(AttributeAura aura) { return kAuras[static_cast<int>(aura)]; }

bool Replace_Aura(clsPlayer& player, AttributeAura aura, Int16 points, int64_t ticks) {
    const AuraFields& f = Aura_Fields(aura);
    const Int16 old = f.amount(player);
    // Equal points also return false, so casting an aura of the same strength does not restart its
    // time.
    if (old >= points) return false;
    clsBonus& b = *player.Bonuses();
    // The old points come off the bonus field and the new ones go on. A Str bonus of 7 with a
    // running aura of 3, replaced by 5, becomes 7 - 3 + 5 = 9.
    const Int16 bonus = num::Add16(num::Sub16(f.bonus(b), old), points);
    f.setBonus(b, bonus);
    f.setAmount(player, points);
    f.setTime(player, ticks);
    return true;
}
