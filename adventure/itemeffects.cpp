#include "adventure/effects.h"

#include "adventure/effectkit.h"
#include "model/bonus.h"
#include "model/monster.h"
#include "model/player.h"

namespace fx {
namespace {

using num::CInt;
using num::CLng;
using num::Int;

// 1 to n: the whole part of n x r + 1, with its own draw.
double UpTo(Int16 n) { return Int(n * Draw() + 1); }

void HurtMonster(clsMonster& m, double d) { m.SetHitpoints(CLng(m.Hitpoints() - d)); }
// The setter caps at the adjusted maximum; the sum itself must fit 16 bits.
void HealCharacter(clsPlayer& c, double d) { c.SetHitpoints(CInt(c.Hitpoints() + d)); }
void GiveMana(clsPlayer& c, double d) { c.SetMana(CInt(c.Mana() + d)); }

// One attribute aura: its amount and time on the character and the field of
// the bonus record it feeds.
struct Aura {
    Int16 (*amount)(const clsPlayer&);
    void (*setAmount)(clsPlayer&, Int16);
    void (*setTime)(clsPlayer&, Int16);
    Int16 (*bonus)(const clsBonus&);
    void (*setBonus)(clsBonus&, Int16);
};

const Aura kWisdom{[](const clsPlayer& c) { return c.Wis_Aura_Amount(); },
                   [](clsPlayer& c, Int16 v) { c.SetWis_Aura_Amount(v); },
                   [](clsPlayer& c, Int16 t) { c.SetWis_Aura_Time(t); }, [](const clsBonus& b) { return b.Wis(); },
                   [](clsBonus& b, Int16 v) { b.SetWis(v); }};
const Aura kIntelligence{[](const clsPlayer& c) { return c.Int_Aura_Amount(); },
                         [](clsPlayer& c, Int16 v) { c.SetInt_Aura_Amount(v); },
                         [](clsPlayer& c, Int16 t) { c.SetInt_Aura_Time(t); },
                         [](const clsBonus& b) { return b.Intel(); }, [](clsBonus& b, Int16 v) { b.SetIntel(v); }};
const Aura kStrength{[](const clsPlayer& c) { return c.Str_Aura_Amount(); },
                     [](clsPlayer& c, Int16 v) { c.SetStr_Aura_Amount(v); },
                     [](clsPlayer& c, Int16 t) { c.SetStr_Aura_Time(t); }, [](const clsBonus& b) { return b.Str(); },
                     [](clsBonus& b, Int16 v) { b.SetStr(v); }};
const Aura kDexterity{[](const clsPlayer& c) { return c.Dex_Aura_Amount(); },
                      [](clsPlayer& c, Int16 v) { c.SetDex_Aura_Amount(v); },
                      [](clsPlayer& c, Int16 t) { c.SetDex_Aura_Time(t); }, [](const clsBonus& b) { return b.Dex(); },
                      [](clsBonus& b, Int16 v) { b.SetDex(v); }};

// An aura acts only when the running one is weaker; it is then replaced, not
// stacked, and lasts 10 ticks. The new bonus is worked out whole before
// anything is stored, so an overflow leaves the aura as it was.
void ApplyAura(clsPlayer& c, const Aura& a, Int16 A) {
    const Int16 old = a.amount(c);
    if (old >= A) return;
    clsBonus& b = *c.Bonuses();
    const Int16 without = CInt(a.bonus(b) - static_cast<double>(old));
    const Int16 with = CInt(without + static_cast<double>(A));
    a.setBonus(b, with);
    a.setAmount(c, A);
    a.setTime(c, 10);
}

}  // namespace

void Apply_Item_Effect(IEffectHost& host, const std::shared_ptr<clsMonster>& objMonster,
                       Int16 Percent_Effect, const QString& Effect_Msg, Int16 Amount, Int16 Effect) {
    if (!Chance_Roll(Percent_Effect)) return;

    // Held for the whole effect: the monster's death may take it out of its room.
    const std::shared_ptr<clsMonster> keep = objMonster;
    const std::shared_ptr<clsPlayer> player = CurrentPlayer();
    clsMonster& m = *keep;
    clsPlayer& c = *player;
    const Int16 A = Amount;

    switch (Effect) {
    case 1: HurtMonster(m, A); break;
    case 2: HurtMonster(m, UpTo(A)); break;
    case 3: HealCharacter(c, A); break;
    case 4: HealCharacter(c, UpTo(A)); break;
    case 5:
        HurtMonster(m, A);
        HealCharacter(c, A);
        break;
    case 6: {
        const double d = UpTo(A);
        HurtMonster(m, d);
        HealCharacter(c, d);
        break;
    }
    case 7:
        c.SetDamage_Shield_Length(CInt(Int(Draw() * 10 + 1) + c.Damage_Shield_Length()));
        if (c.Damage_Shield_Amount() < A) c.SetDamage_Shield_Amount(A);
        break;
    case 8: {
        const Int32 pool = CLng(static_cast<double>(c.Damage_Absorb()) + A);
        c.SetDamage_Absorb(pool > 10000 ? 10000 : pool);
        break;
    }
    case 9: GiveMana(c, A); break;
    case 10: GiveMana(c, UpTo(A)); break;
    case 11:
        HealCharacter(c, A);
        GiveMana(c, A);
        break;
    case 12: {
        const double d = UpTo(A);
        HealCharacter(c, d);
        GiveMana(c, d);
        break;
    }
    case 13: m.SetStun(CappedAt<Int16>(CInt(m.Stun() + static_cast<double>(A)), 10)); break;
    case 14: m.SetStun(CappedAt<Int16>(CInt(m.Stun() + UpTo(A)), 10)); break;
    case 15: ApplyAura(c, kWisdom, A); break;
    case 16: ApplyAura(c, kIntelligence, A); break;
    case 17: ApplyAura(c, kStrength, A); break;
    case 18: ApplyAura(c, kDexterity, A); break;
    case 19: {
        // A percent of what the monster has left, taken as a 16-bit figure.
        const Int16 d = CInt(Int(A / 100.0 * m.Hitpoints()));
        HurtMonster(m, d);
        break;
    }
    case 20:
        // Set, not added: a haste as strong or stronger runs on unchanged.
        if (c.Haste_Amount() < A) {
            c.SetHaste_Amount(A);
            c.SetHaste_Time(CInt(Int(Draw() * 5 + 2)));
        }
        break;
    case 21:
        for (const Aura* a : {&kWisdom, &kIntelligence, &kStrength, &kDexterity}) ApplyAura(c, *a, A);
        break;
    default: host.Display(QStringLiteral("Effect Bombed!"), Green); break;
    }
    host.Display(Effect_Msg, Green);
}

}  // namespace fx
