/*
 * Checks that Replace_Aura swaps out a running attribute aura only for a strictly stronger one,
 * shifting the matching bonus by the difference, and that an overflowing bonus changes nothing at
 * all.
 */
#include "model/aura.h"
#include "model/bonus.h"
#include "model/player.h"

#include <gtest/gtest.h>

namespace {

TEST(Auras, AStrongerAuraReplacesTheRunningOneAndAnOverflowChangesNothing) {
    struct Case {
        AttributeAura aura;
        Int16 running, bonus, points;
        bool replaced;
        Int16 bonusAfter;
    };
    // The expected bonus is the old bonus minus the running amount plus the new points, so 12 - 10
    // + 15 = 17; equal or weaker points leave every field as set.
    const Case cases[] = {
        {AttributeAura::Strength, 0, 3, 10, true, 13},
        {AttributeAura::Intelligence, 10, 12, 15, true, 17},
        {AttributeAura::Dexterity, 10, 10, 10, false, 10},
        {AttributeAura::Wisdom, 10, 10, 4, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.aura));
        clsPlayer p;
        const AuraFields& f = Aura_Fields(c.aura);
        f.setAmount(p, c.running);
        f.setTime(p, 7);
        f.setBonus(*p.Bonuses(), c.bonus);
        EXPECT_EQ(Replace_Aura(p, c.aura, c.points, 150), c.replaced);
        EXPECT_EQ(f.bonus(*p.Bonuses()), c.bonusAfter);
        EXPECT_EQ(f.amount(p), c.replaced ? c.points : c.running);
        EXPECT_EQ(f.time(p), c.replaced ? 150 : 7);
    }
    // 32760 + 10 passes 32767, so the call throws and the bonus, amount and time all keep their
    // values.
    clsPlayer p;
    p.Bonuses()->SetStr(32760);
    EXPECT_THROW(Replace_Aura(p, AttributeAura::Strength, 10, 150), BMError);
    EXPECT_EQ(p.Bonuses()->Str(), 32760);
    EXPECT_EQ(p.Str_Aura_Amount(), 0);
    EXPECT_EQ(p.Str_Aura_Time(), 0);
}

}  // namespace
