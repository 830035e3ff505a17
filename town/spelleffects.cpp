// The fifteen spell effects as one table: each row plans its effect (its
// refusals, its draws and every figure it will write) and names its delay
// and cost columns, which the engine applies once the effect has taken.
#include "town/spelleffects.h"

#include "adventure/adventurecore.h"
#include "datastore/bmdb.h"
#include "model/aura.h"
#include "model/bmerror.h"
#include "model/contentrows.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/spell.h"
#include "town/magic.h"
#include "town/town_internal.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace magic {
namespace {

using Apply = std::function<void()>;

// Holds the values a plan reads. target records the room monster chosen by Target, so that
// Plan_Effect can hand it back to the cast.
struct Ctx {
    AdventureCore& core;
    clsPlayer& p;
    const clsSpell& spell;
    CastValues& v;
    std::shared_ptr<clsMonster> target;

    void Say(const QString& text, Int32 color) { core.Display(text, color); }
    double X() { return RandomSource().Next(); }
    // Power P of the damage spells.
    double P() const { return num::Int(((v.L / 100) * 0.5 + 1) * v.Amount * v.R); }
};

using Plan = std::optional<Apply> (*)(Ctx&);

// The current target in the character's room, or null after the refusal.
std::shared_ptr<clsMonster> Target(Ctx& c, const QString& refusal) {
    // No monster, or monster number -1, prints the refusal and plans nothing.
    const std::shared_ptr<clsMonster>& m = c.p.Monster();
    if (!m || m->MonsterNum() == -1) {
        c.Say(refusal, White);
        return nullptr;
    }
    const std::shared_ptr<clsRoom> room = c.p.Room();
    // The room's own monster with that number becomes the target, so writes reach the fighting
    // monster. With no room, a fresh blank monster stands in.
    c.target = room ? room->Monster_Get_Num(m->MonsterNum()) : std::make_shared<clsMonster>();
    return c.target;
}

// A target of the control spells that is no longer in the room reads as a
// blank monster of level 0, by which their chance divides: no target then.
std::shared_ptr<clsMonster> Control_Target(Ctx& c, const QString& refusal) {
    std::shared_ptr<clsMonster> m = Target(c, refusal);
    if (m && m->Level() == 0) {
        c.Say(refusal, White);
        c.target.reset();
        return nullptr;
    }
    return m;
}

const QString kNotFighting = QStringLiteral("You're not fighitng.");
// The line of a spell whose data cannot work.
const QString kBombed = QStringLiteral("Spell Effect Bombed!");

// Damage is Int(X×P+1), so with P 19 and X below 1 it runs from 1 to 19. Sub32 range-checks the
// result before any write.
Int32 Random_Damage_Hp(Ctx& c, const clsMonster& m) {
    return num::Sub32(m.Hitpoints(), num::Int(c.X() * c.P() + 1));
}

double Control_Chance(const Ctx& c, const clsMonster& m, double b) {
    return num::Int(c.v.R * num::Int(10000 * ((c.v.Difficulty / static_cast<double>(m.Level())) * (c.v.L / 1000 + b))));
}
bool Control_Roll(Ctx& c, double q) { return num::Int(c.X() * 10000 + 1) < q; }
// With Difficulty 50, stun is Int(5X+1), from 1 to 5, capped at 4. Slow is Int(5X+3), from 3 to 7,
// and its cap of 8 starts to matter once Difficulty exceeds 50.
double Stun_Amount(Ctx& c) { return std::min(num::Int(c.v.Difficulty / 10.0 * c.X() + 1), 4.0); }
double Slow_Amount(Ctx& c) { return std::min(num::Int(c.v.Difficulty / 10.0 * c.X() + 3), 8.0); }

// The character's hit points after a heal, held to the adjusted maximum.
Apply Heal_To(Ctx& c, double healed) {
    // Add16 range-checks the raw sum before the clamp to AdjHPMax. The clamped value is fixed now
    // and only written when the apply runs.
    const Int16 sum = num::Add16(c.p.Hitpoints(), healed);
    const Int16 hp = std::min(sum, c.p.AdjHPMax());
    clsPlayer* p = &c.p;
    return [p, hp] { p->SetHitpoints(hp); };
}

std::optional<Apply> Heal(Ctx& c) { return Heal_To(c, num::Int(((c.v.L / 100) * 0.5 + 1) * c.v.Amount * c.v.R)); }

std::optional<Apply> Random_Heal(Ctx& c) {
    // Example: L 100, Amount 20 gives Int(X×35+1), from 1 to 35, before the race factor multiplies
    // it.
    const double h = num::Int(c.X() * (((c.v.L / 100) * 0.75 + 1) * c.v.Amount) + 1);
    return Heal_To(c, num::Int(c.v.R * h));
}

std::optional<Apply> Damage(Ctx& c) {
    const auto m = Target(c, QStringLiteral("You're not fighting."));
    if (!m) return std::nullopt;
    const Int32 hp = num::Sub32(m->Hitpoints(), c.P());
    return [m, hp] { m->SetHitpoints(hp); };
}

std::optional<Apply> Random_Damage(Ctx& c) {
    const auto m = Target(c, kNotFighting);
    if (!m) return std::nullopt;
    const Int32 hp = Random_Damage_Hp(c, *m);
    return [m, hp] { m->SetHitpoints(hp); };
}

// Both rolls use the same chance q. The first roll failing means no control at all. If it passes,
// the second roll picks freeze on success and slow on failure. Random damage is applied in every
// case.
std::optional<Apply> Freeze_Or_Slow(Ctx& c) {
    const auto m = Control_Target(c, kNotFighting);
    if (!m) return std::nullopt;
    const double q = Control_Chance(c, *m, 0.15);
    QString line;
    Int16 stun = m->Stun(), slow = m->Slow();
    if (Control_Roll(c, q)) {
        if (Control_Roll(c, q)) {
            line = QStringLiteral("You freeze your opponent!");
            stun = num::Add16(stun, Stun_Amount(c));
        } else {
            line = QStringLiteral("Your opponent slows down!");
            slow = num::Add16(slow, Slow_Amount(c));
        }
    }
    const Int32 hp = Random_Damage_Hp(c, *m);
    AdventureCore* core = &c.core;
    return [core, m, line, stun, slow, hp] {
        if (!line.isEmpty()) core->Display(line, White);
        m->SetStun(stun);
        m->SetSlow(slow);
        m->SetHitpoints(hp);
    };
}

std::optional<Apply> Stun(Ctx& c) {
    const auto m = Control_Target(c, kNotFighting);
    if (!m) return std::nullopt;
    const double q = Control_Chance(c, *m, 0.45);
    AdventureCore* core = &c.core;
    // A failed roll still takes: it returns a line-only apply, so the cost and delay are still
    // charged.
    if (!Control_Roll(c, q))
        return [core] { core->Display(QStringLiteral("Your opponent shrugs off your spell!"), White); };
    const Int16 stun = num::Add16(m->Stun(), Stun_Amount(c));
    return [core, m, stun] {
        core->Display(QStringLiteral("Your opponent cannot move."), White);
        m->SetStun(stun);
    };
}

std::optional<Apply> Hold(Ctx& c) {
    const auto m = Target(c, kNotFighting);
    if (!m) return std::nullopt;
    // There is no chance roll here, and Target rather than Control_Target is used. The added stun
    // is Int(3R): 3 for R 1.0 or 1.1, 2 for 0.8, 1 for 0.5.
    const Int16 stun = num::Add16(m->Stun(), num::Int(c.v.R * 3));
    AdventureCore* core = &c.core;
    return [core, m, stun] {
        core->Display(QStringLiteral("Your opponent cannot move."), White);
        m->SetStun(stun);
    };
}

// The strength and dexterity auras: up to the spell's amount over the base
// attribute, replacing a weaker aura.
std::optional<Apply> Aura(Ctx& c, AttributeAura aura, Int16 base, const char* enough, const char* already) {
    // Example: Amount 20 over Stren 15 gives g 5. A current aura of 5 or more refuses.
    const Int16 g = num::Sub16(c.v.Amount, base);
    if (g <= 0) {
        c.Say(QString::fromLatin1(enough), Green);
        return std::nullopt;
    }
    if (Aura_Fields(aura).amount(c.p) >= g) {
        c.Say(QString::fromLatin1(already), Green);
        return std::nullopt;
    }
    // Example: L 200 gives (1+1)×5 = 10 ticks.
    const int64_t ticks = static_cast<int64_t>(num::Int(((c.v.L * 0.5) / 100 + 1) * 5));
    clsPlayer* p = &c.p;
    return [p, aura, g, ticks] { Replace_Aura(*p, aura, g, ticks); };
}

std::optional<Apply> Strength_Aura(Ctx& c) {
    return Aura(c, AttributeAura::Strength, c.p.Stren(), "You are strong enough already.", "You already feel strong.");
}
std::optional<Apply> Dexterity_Aura(Ctx& c) {
    return Aura(c, AttributeAura::Dexterity, c.p.Dex(), "You are quick enough already.", "You already feel quick.");
}

std::optional<Apply> Mana_To_Energy(Ctx& c) {
    // The store is capped at 50 per level, so a level-10 character stops above 500.
    if (c.p.Spell_Energy() > 50.0 * c.p.Level()) {
        c.Say(QStringLiteral("You have reached your capacity to store spell energy."), White);
        return std::nullopt;
    }
    // Mana must exceed Amount, so the subtraction below stays above 0.
    if (c.p.Mana() <= c.v.Amount) {
        c.Say(QStringLiteral("You do not have enough mana to convert at this time."), White);
        return std::nullopt;
    }
    // Difficulty 300 makes the divisor zero. As an example of the gain, Difficulty 100 with Amount
    // 20 and L 99 gives Int(1.1×10) = 11.
    const double divisor = 3 - c.v.Difficulty / 100.0;
    if (divisor == 0) {
        c.Say(kBombed, White);
        return std::nullopt;
    }
    const double gain = num::Int((((c.v.L + 1) / 100) * 0.1 + 1) * (c.v.Amount / divisor));
    const Int32 energy = num::Add32(c.p.Spell_Energy(), gain);
    const Int16 mana = num::Sub16(c.p.Mana(), c.v.Amount);
    clsPlayer* p = &c.p;
    return [p, energy, mana] {
        p->SetSpell_Energy(energy);
        p->SetMana(mana);
    };
}

std::optional<Apply> Full_Heal(Ctx& c) {
    clsPlayer* p = &c.p;
    // AdjHPMax is read when the apply runs, not when it is planned.
    return [p] { p->SetHitpoints(p->AdjHPMax()); };
}

std::optional<Apply> Return_To_Village(Ctx& c) {
    // This is thrown during planning, so nothing has been written yet.
    if (MapRooms.empty()) throw BMError::ObjectVariableNotSet();
    clsPlayer* p = &c.p;
    AdventureCore* core = &c.core;
    return [p, core] {
        p->SetRoom(MapRooms[0]);
        p->Move(QStringLiteral("Enter"));
        core->Controls().SetCaption(QStringLiteral("txtCrumb"), QString());
        core->Display(QStringLiteral("You are whisked away."), Green);
        core->Show_Room();
    };
}

std::optional<Apply> Conjure(Ctx& c) {
    // Amount 1, 3, ..., 19 picks one of ten item types; any other amount
    // names no item, and the spell then does not work.
    const Int16 a = c.v.Amount;
    std::shared_ptr<clsItem> item;
    static_assert(std::size(contentrows::kConjured) == 10);
    // The mapping is (a-1)/2: Amount 1 picks row 0 and 19 picks row 9.
    if (a >= 1 && a <= 19 && a % 2 == 1) item = town::Db().Item_Make(contentrows::kConjured[(a - 1) / 2], 1, 1);
    const std::shared_ptr<clsRoom> room = c.p.Room();
    if (!item || !room) {
        c.Say(kBombed, White);
        return std::nullopt;
    }
    AdventureCore* core = &c.core;
    return [core, item, room] {
        core->Display(QStringLiteral("You wave your hand and the ") + item->LongName() +
                          QStringLiteral(" falls from the air."),
                      Green);
        room->Item_Add(item);
        core->Fill_Room_Items(room);
    };
}

std::optional<Apply> Cure_Slowness(Ctx& c) {
    if (c.p.Slow() <= 0) {
        c.Say(QStringLiteral("You have not been slowed."), White);
        return std::nullopt;
    }
    clsPlayer* p = &c.p;
    AdventureCore* core = &c.core;
    // The roll gives 1 to 100, so Amount 50 succeeds on 49 values. A failed roll still takes and
    // still costs.
    if (num::Int(c.X() * 100 + 1) < c.v.Amount)
        return [p, core] {
            p->SetSlow(0);
            core->Display(QStringLiteral("You feel your natural speed return to you!"), White);
        };
    return [core] { core->Display(QStringLiteral("Your please have been ignored."), White); };
}

std::optional<Apply> Reveal_Damage(Ctx& c) {
    const QString line =
        QStringLiteral("You hear a whisper in your ear, '") + QString::number(c.p.AdjDamage()) + QLatin1Char('\'');
    AdventureCore* core = &c.core;
    return [core, line] { core->Display(line, White); };
}

// How the skill level shortens the delay: by 5 for each level, or by a
// quarter of the delay for each 100 levels.
enum class DelayRule { Unchanged, FiveLessPerLevel, QuarterLessPer100Levels };

// One row per effect code. plan builds the writes, delay selects the DelayRule, and costFactor is
// scaled by L/100 to cut the cost.
struct EffectRow {
    Int16 code;
    Plan plan;
    DelayRule delay;
    double costFactor;  // 0: the cost stays
};

constexpr EffectRow kEffects[] = {
    {1, Heal, DelayRule::FiveLessPerLevel, 0},
    {2, Random_Heal, DelayRule::FiveLessPerLevel, 0},
    {3, Damage, DelayRule::FiveLessPerLevel, 0.25},
    {4, Random_Damage, DelayRule::FiveLessPerLevel, 0.25},
    {5, Freeze_Or_Slow, DelayRule::FiveLessPerLevel, 0.25},
    {6, Stun, DelayRule::FiveLessPerLevel, 0.25},
    {7, Strength_Aura, DelayRule::Unchanged, 0.25},
    {8, Mana_To_Energy, DelayRule::FiveLessPerLevel, 0},
    {9, Hold, DelayRule::FiveLessPerLevel, 0.25},
    {10, Dexterity_Aura, DelayRule::Unchanged, 0.25},
    {11, Full_Heal, DelayRule::QuarterLessPer100Levels, 0.15},
    {12, Return_To_Village, DelayRule::QuarterLessPer100Levels, 0.1},
    {13, Conjure, DelayRule::QuarterLessPer100Levels, 0.2},
    {14, Cure_Slowness, DelayRule::QuarterLessPer100Levels, 0.15},
    {15, Reveal_Damage, DelayRule::QuarterLessPer100Levels, 0.15},
};

// Linear search; the first matching row wins. Null means the code is unknown.
const EffectRow* Row(Int16 code) {
    for (const EffectRow& r : kEffects)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

bool Known_Effect(Int16 code) { return Row(code) != nullptr; }

EffectPlan Plan_Effect(AdventureCore& core, const clsSpell& spell, CastValues& v) {
    // An unknown code throws here. Cast_Spell checks Known_Effect first and prints its own line.
    const EffectRow* row = Row(spell.Effect());
    if (!row) throw BMError::InvalidProcedureCall();
    Ctx c{core, *town::Player(), spell, v, nullptr};
    std::optional<Apply> apply = row->plan(c);
    // A refused plan returns took false, and v.C and v.D are left undiscounted.
    if (!apply) return {};
    switch (row->delay) {
    // Example: D 100 with L 10 gives 50. D can fall below zero here, and the cast holds its timer
    // interval at 1 or more.
    case DelayRule::FiveLessPerLevel: v.D = v.D - 5 * v.L; break;
    // Example: D 40 with L 200 gives 40 - 0.5×40 = 20.
    case DelayRule::QuarterLessPer100Levels: v.D = v.D - ((v.L / 100) * 0.25) * v.D; break;
    case DelayRule::Unchanged: break;
    }
    // Example: C 40 with L 100 and factor 0.25 gives Int(40-10) = 30.
    if (row->costFactor != 0) v.C = num::Int(v.C - ((v.L / 100) * row->costFactor) * v.C);
    return {true, std::move(*apply), c.target};
}

}  // namespace magic
