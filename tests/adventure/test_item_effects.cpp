/*
 * Tests fx::Apply_Item_Effect, which applies an item effect, against a scripted random source.
 * Each case calls Fresh() to reset the character, the monster, the host log and the random queue,
 * then pushes the draws the call will consume. The first draw is the chance roll, and any later
 * draws feed the effect's own ranges. Snapshot and ExpectOnly then check that only the named
 * fields changed, the host log is compared line by line, and unused draws count as a failure.
 * Further tests cover the chance boundary, reseeding, the order of death and heal, and overflow
 * that leaves everything untouched.
 */
#include "effect_test_env.h"

#include "model/bmerror.h"
#include "model/mdlpublic.h"
#include "support/qt_print.h"

using namespace fxtest;

namespace {

// The item's text; every effect that fires logs it last, with attribute 0xFF00.
const QString kMsg = QStringLiteral("Your blade glows!");

// One row of the effect table, run in order by
// EachCodeChangesOnlyWhatItNamesAndPrintsTheItemsText.
struct ItemCase {
    const char* name;
    Int16 code;
    // The A of the case names: a flat amount, the top of a 1-to-A range, a percentage or a
    // duration, depending on the code.
    Int16 amount;
    std::vector<float> draws;  // after the chance roll
    // Runs before the snapshot, so whatever it sets counts as the starting state and not as a
    // change made by the effect.
    std::function<void(clsPlayer&, clsMonster&)> setup;
    // Keys prefixed M. name monster fields and C. name character fields; every field not listed
    // must stay as it was.
    Expected expected;
};

// The character starts at 50 of 100 hit points and 50 of 100 mana; the
// monster at 500 of 1000.
const std::vector<ItemCase>& ItemCases() {
    // Ranged codes turn a draw r into Int(r × A + 1): code 2 with A 10 and r 0.55 takes 6 (494),
    // and code 12 with r 0.45 gives 5 to both pools. Caps apply after adding: 9990 + 50 becomes
    // 10000, and a stun of 8 + 5 becomes 10. Code 7's draw 0.95 adds 10 to the shield length (3 to
    // 13). Code 19 takes 10 percent of 455, which is 45.5, and 45 is taken, leaving 410. Code 20
    // maps 0.99 to 6 ticks and 0.0 to 2.
    static const std::vector<ItemCase> cases = {
        {"1 takes A", 1, 30, {}, {}, {{"M.Hitpoints", 470}}},
        {"2 takes 1 to A", 2, 10, {0.55f}, {}, {{"M.Hitpoints", 494}}},
        {"2 with A 1 takes exactly 1", 2, 1, {0.99f}, {}, {{"M.Hitpoints", 499}}},
        {"3 heals A", 3, 30, {}, {}, {{"C.Hitpoints", 80}}},
        {"3 is capped at the maximum", 3, 80, {}, {}, {{"C.Hitpoints", 100}}},
        {"4 heals 1 to A", 4, 10, {0.35f}, {}, {{"C.Hitpoints", 54}}},
        {"5 drains A", 5, 20, {}, {}, {{"M.Hitpoints", 480}, {"C.Hitpoints", 70}}},
        {"6 drains 1 to A", 6, 10, {0.99f}, {}, {{"M.Hitpoints", 490}, {"C.Hitpoints", 60}}},
        {"6 with A 1 drains exactly 1", 6, 1, {0.99f}, {}, {{"M.Hitpoints", 499}, {"C.Hitpoints", 51}}},
        {"7 lengthens the shield and raises a weaker amount", 7, 20, {0.95f},
         [](clsPlayer& c, clsMonster&) {
             c.SetDamage_Shield_Length(3);
             c.SetDamage_Shield_Amount(5);
         },
         {{"C.Damage_Shield_Length", 13}, {"C.Damage_Shield_Amount", 20}}},
        {"7 keeps a stronger amount", 7, 20, {0.0f},
         [](clsPlayer& c, clsMonster&) { c.SetDamage_Shield_Amount(30); },
         {{"C.Damage_Shield_Length", 1}}},
        {"8 adds to the absorb pool", 8, 50, {}, [](clsPlayer& c, clsMonster&) { c.SetDamage_Absorb(100); },
         {{"C.Damage_Absorb", 150}}},
        {"8 caps the pool at 10000", 8, 50, {}, [](clsPlayer& c, clsMonster&) { c.SetDamage_Absorb(9990); },
         {{"C.Damage_Absorb", 10000}}},
        {"9 gives A mana", 9, 30, {}, {}, {{"C.Mana", 80}}},
        {"9 stays within the mana maximum", 9, 80, {}, {}, {{"C.Mana", 100}}},
        {"10 gives 1 to A mana", 10, 10, {0.0f}, {}, {{"C.Mana", 51}}},
        {"11 heals and gives mana", 11, 20, {}, {}, {{"C.Hitpoints", 70}, {"C.Mana", 70}}},
        {"12 heals and gives the same 1 to A", 12, 10, {0.45f}, {}, {{"C.Hitpoints", 55}, {"C.Mana", 55}}},
        {"13 stuns", 13, 3, {}, {}, {{"M.Stun", 3}}},
        {"13 caps the stun at 10", 13, 5, {}, [](clsPlayer&, clsMonster& m) { m.SetStun(8); }, {{"M.Stun", 10}}},
        {"14 stuns 1 to A", 14, 4, {0.5f}, {}, {{"M.Stun", 3}}},
        {"14 caps the stun at 10", 14, 4, {0.99f}, [](clsPlayer&, clsMonster& m) { m.SetStun(9); },
         {{"M.Stun", 10}}},
        {"15 starts a wisdom aura", 15, 5, {}, {},
         {{"C.Wis_Aura_Amount", 5}, {"C.Wis_Aura_Time", 10}, {"C.Bonuses.Wis", 5}}},
        {"15 leaves an aura as strong alone, its time included", 15, 5, {},
         [](clsPlayer& c, clsMonster&) {
             c.SetWis_Aura_Amount(5);
             c.SetWis_Aura_Time(4);
             c.Bonuses()->SetWis(5);
         },
         {{"C.Wis_Aura_Amount", 5}, {"C.Wis_Aura_Time", 4}, {"C.Bonuses.Wis", 5}}},
        {"15 replaces a weaker aura: the bonus rises by the difference", 15, 7, {},
         [](clsPlayer& c, clsMonster&) {
             c.SetWis_Aura_Amount(5);
             c.SetWis_Aura_Time(4);
             // The aura's 5 plus 3 from elsewhere. Replacing an aura of 5 with one of 7 adds only
             // the difference, so the bonus ends at 8 + 2 = 10.
             c.Bonuses()->SetWis(8);  // 3 from equipment
         },
         {{"C.Wis_Aura_Amount", 7}, {"C.Wis_Aura_Time", 10}, {"C.Bonuses.Wis", 10}}},
        {"16 intelligence aura", 16, 4, {}, {},
         {{"C.Int_Aura_Amount", 4}, {"C.Int_Aura_Time", 10}, {"C.Bonuses.Intel", 4}}},
        {"17 strength aura", 17, 4, {}, {},
         {{"C.Str_Aura_Amount", 4}, {"C.Str_Aura_Time", 10}, {"C.Bonuses.Str", 4}}},
        {"18 dexterity aura", 18, 4, {}, {},
         {{"C.Dex_Aura_Amount", 4}, {"C.Dex_Aura_Time", 10}, {"C.Bonuses.Dex", 4}}},
        {"19 takes A percent of what is left", 19, 10, {}, [](clsPlayer&, clsMonster& m) { m.SetHitpoints(455); },
         {{"M.Hitpoints", 410}}},
        {"20 hastes for 2 to 6 ticks", 20, 3, {0.99f}, {}, {{"C.Haste_Amount", 3}, {"C.Haste_Time", 6}}},
        {"20 sets the time, it does not add", 20, 3, {0.0f},
         [](clsPlayer& c, clsMonster&) {
             c.SetHaste_Amount(2);
             c.SetHaste_Time(5);
         },
         {{"C.Haste_Amount", 3}, {"C.Haste_Time", 2}}},
        {"20 does not extend a haste as strong", 20, 3, {},
         [](clsPlayer& c, clsMonster&) {
             c.SetHaste_Amount(3);
             c.SetHaste_Time(1);
         },
         {{"C.Haste_Amount", 3}, {"C.Haste_Time", 1}}},
        {"21 tests each aura on its own", 21, 6, {},
         [](clsPlayer& c, clsMonster&) {
             c.SetStr_Aura_Amount(9);
             c.SetStr_Aura_Time(2);
             c.Bonuses()->SetStr(9);
         },
         {{"C.Wis_Aura_Amount", 6},
          {"C.Wis_Aura_Time", 10},
          {"C.Bonuses.Wis", 6},
          {"C.Int_Aura_Amount", 6},
          {"C.Int_Aura_Time", 10},
          {"C.Bonuses.Intel", 6},
          {"C.Str_Aura_Amount", 9},
          {"C.Str_Aura_Time", 2},
          {"C.Bonuses.Str", 9},
          {"C.Dex_Aura_Amount", 6},
          {"C.Dex_Aura_Time", 10},
          {"C.Bonuses.Dex", 6}}},
        {"22 changes nothing", 22, 50, {}, {}, {}},
    };
    return cases;
}

class ItemEffect : public EffectTest {};

TEST_F(ItemEffect, EachCodeChangesOnlyWhatItNamesAndPrintsTheItemsText) {
    for (const ItemCase& c : ItemCases()) {
        SCOPED_TRACE(c.name);
        // Resets all state between rows, so one row's setup, draws or log lines cannot leak into
        // the next.
        Fresh();
        if (c.setup) c.setup(*player, *monster);
        const auto before = Snapshot(*player, *monster);
        random.Push(0.0f);  // the chance roll: 1, fires at any chance of 1 or more
        for (float d : c.draws) random.Push(d);

        // A chance of 1 with the pushed 0.0 roll gives p = 1, so the effect always fires here.
        fx::Apply_Item_Effect(host, monster, 1, kMsg, c.amount, c.code);

        ExpectOnly(c.expected, before, *player, *monster);
        EXPECT_EQ(random.Remaining(), 0u) << "every scripted draw is used, no more";
        std::vector<HostLine> want;
        // Code 22 logs "Effect Bombed!" ahead of the item's text; no other code in the table adds
        // a line.
        if (c.code == 22) want.push_back({QStringLiteral("Effect Bombed!"), 0xFF00});
        want.push_back({kMsg, 0xFF00});
        EXPECT_EQ(host.log, want);
    }
}

TEST_F(ItemEffect, TheChanceRollDecidesWhetherAnythingHappens) {
    struct Roll {
        float r;
        Int16 percent;
        bool fires;
    };
    // p = Int(r x 100 + 1): 1 to 100.
    const std::vector<Roll> rolls = {
        {0.99f, 100, true}, {0.0f, 0, false}, {0.0f, -5, false}, {0.0f, 1, true},
        {0.49f, 50, true},  {0.50f, 50, false}, {0.999f, 99, false},
    };
    // The effect fires when p = Int(r × 100 + 1) is at most the chance. A draw of 0.50 gives 51,
    // which misses a chance of 50. A draw of 0.999 gives 100, which misses 99. A chance of 0 or
    // below never fires.
    for (const Roll& roll : rolls) {
        SCOPED_TRACE(testing::Message() << "r " << roll.r << " chance " << roll.percent);
        Fresh();
        random.Push(roll.r);
        fx::Apply_Item_Effect(host, monster, roll.percent, kMsg, 30, 1);
        // Code 1 with A 30 takes 500 down to 470; a missed roll leaves 500 and logs nothing.
        EXPECT_EQ(monster->Hitpoints(), roll.fires ? 470 : 500);
        EXPECT_EQ(host.log.size(), roll.fires ? 1u : 0u);
        // The roll is the only draw and the reseed happens once either way, so a miss returns
        // before any draw the effect itself would make.
        EXPECT_EQ(random.Draws(), 1) << "a failed roll draws nothing more";
        EXPECT_EQ(random.Reseeds(), 1);
    }
}

TEST_F(ItemEffect, ReseedsAndStoresTheSeed) {
    // A negative start, so a stored seed of 0 or more shows the call wrote it.
    RandomSeed = -1.0;
    random.Push(0.99f);
    fx::Apply_Item_Effect(host, monster, 1, kMsg, 30, 1);
    EXPECT_EQ(random.Reseeds(), 1);
    EXPECT_GE(RandomSeed, 0.0);
}

TEST_F(ItemEffect, ADrainThatKillsHealsAfterTheDeathWasHandled) {
    monster->SetHitpoints(10);
    random.Push(0.0f);
    // The monster's 10 hit points minus the drain of 20 leave -10. The character's 50 are read at
    // the death and reach 70 only afterwards.
    fx::Apply_Item_Effect(host, monster, 100, kMsg, 20, 5);
    EXPECT_EQ(deaths.monsterDeaths, 1);
    EXPECT_EQ(deaths.playerHpAtMonsterDeath, 50) << "the death comes before the heal";
    EXPECT_EQ(player->Hitpoints(), 70);
    EXPECT_EQ(monster->Hitpoints(), -10);
}

TEST_F(ItemEffect, EveryBlowToZeroOrBelowRaisesTheMonstersDeath) {
    // Each code brings 5 hit points to exactly 0. Code 1 takes 5, codes 2 and 6 take Int(0.99 × 5
    // + 1) = 5, and code 19 takes 100 percent. So zero counts as a death, not only negative
    // values.
    for (Int16 code : {Int16(1), Int16(2), Int16(6), Int16(19)}) {
        SCOPED_TRACE(code);
        Fresh();
        monster->SetHitpoints(5);
        random.Push({0.0f, 0.99f});
        fx::Apply_Item_Effect(host, monster, 100, kMsg, code == 19 ? 100 : 5, code);
        EXPECT_EQ(deaths.monsterDeaths, 1);
    }
}

TEST_F(ItemEffect, AResultOutsideItsFieldIsAnOverflowAndChangesNothing) {
    struct Over {
        const char* name;
        Int16 code;
        Int16 amount;
        std::function<void(clsPlayer&, clsMonster&)> setup;
    };
    // Each case needs a value past the Int16 range. Examples: 50 + 32767 hit points or mana before
    // any cap applies, half of 1000000 stored as 16 bits, 32760 + 10 strength bonus, and a shield
    // length of 32767 plus at least 1.
    const std::vector<Over> overs = {
        {"hit points past 32767 before the cap", 3, 32767, {}},
        {"mana past 32767 before the cap", 9, 32767, {}},
        {"a percentage of a 32-bit pool taken as 16 bits", 19, 50,
         [](clsPlayer&, clsMonster& m) {
             m.SetHitPointsMax(1000000);
             m.SetHitpoints(1000000);
         }},
        {"a bonus pushed past 32767 by an aura", 17, 10, [](clsPlayer& c, clsMonster&) { c.Bonuses()->SetStr(32760); }},
        {"a shield lengthened past 32767", 7, 5, [](clsPlayer& c, clsMonster&) { c.SetDamage_Shield_Length(32767); }},
    };
    for (const Over& o : overs) {
        SCOPED_TRACE(o.name);
        Fresh();
        if (o.setup) o.setup(*player, *monster);
        const auto before = Snapshot(*player, *monster);
        // The second draw is there for effects that use a range, such as code 7's length.
        random.Push({0.0f, 0.5f});
        try {
            fx::Apply_Item_Effect(host, monster, 100, kMsg, o.amount, o.code);
            // Reached only when the call returns without throwing.
            ADD_FAILURE() << "no overflow";
        } catch (const BMError& e) {
            EXPECT_EQ(e.Number(), ErrNum::Overflow);
        }
        // An empty expectation means every field must match the snapshot and nothing may be
        // logged, so the failure comes before any write or message.
        ExpectOnly({}, before, *player, *monster);
        EXPECT_TRUE(host.log.empty());
    }
}

}  // namespace
