/*
 * Checks clsPlayer's defaults, its experience-to-level rule, the statistics it derives from level
 * and abilities, its adjusted getters and its clamping setters. Most tests build a fresh
 * clsPlayer, attach a RecordingListener through SetListener to count the events it raises, and
 * then compare getters and counts with expected numbers. Some setters recompute statistics at once
 * while others leave that to Refresh_Stats, so the order of setter calls in each test is part of
 * what it checks. CurrentPlayer is process-wide state, and the test that replaces it installs a
 * new blank character before it ends.
 */
#include "model/bmerror.h"
#include "model/player.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// Counts events and lets a test act inside a handler.
struct RecordingListener : IPlayerEvents {
    // Tallies of each event raised; tests read them after the setter under test returns.
    int moves = 0, deaths = 0, levelUps = 0, attacks = 0;
    // Optional hooks run after the tally is bumped, so a test can read or change the character
    // while the event is still in progress; an empty function is skipped.
    std::function<void()> onDeath, onLevelUp;
    void Move() override { ++moves; }
    void Death() override {
        ++deaths;
        if (onDeath) onDeath();
    }
    void LevelUp() override {
        ++levelUps;
        if (onLevelUp) onLevelUp();
    }
    void Attacking() override { ++attacks; }
};

TEST(Player, ABlankCharacterHasTheDefaults) {
    clsPlayer p;
    EXPECT_EQ(p.PlayerNum(), -1);
    EXPECT_EQ(p.Level(), 0);
    EXPECT_EQ(p.DUNGEON(), 0);
    EXPECT_EQ(p.AC(), 1);
    EXPECT_EQ(p.Damage(), 1);
    EXPECT_EQ(p.Attack(), 0);
    EXPECT_EQ(p.Mantra1(), 1);
    EXPECT_EQ(p.Mantra1Max(), 1);
    EXPECT_EQ(p.Mantra2(), 0);
    EXPECT_EQ(p.Mantra5Max(), 0);
    EXPECT_EQ(p.Inventory_Count(), 0);
    EXPECT_TRUE(p.PlayerName().isEmpty());
    // Asserted rather than expected, because the next line dereferences the bonus record.
    ASSERT_NE(p.Bonuses(), nullptr);
    EXPECT_EQ(p.Bonuses()->Str(), 0);
    EXPECT_EQ(p.Spells()->Count(), 0);
    EXPECT_EQ(p.Room(), nullptr);
}

TEST(Player, TheSpellsGetterMakesAnEmptyCollectionWhenNoneIsHeld) {
    clsPlayer p;
    // Null is accepted here; the getter below is expected to build an empty collection on demand
    // instead of returning null.
    p.SetSpells(nullptr);
    ASSERT_NE(p.Spells(), nullptr);
    EXPECT_EQ(p.Spells()->Count(), 0);
}

TEST(Player, CurrentPlayerIsMadeOnFirstUseAndCanBeReplaced) {
    auto first = CurrentPlayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CurrentPlayer(), first);
    EXPECT_EQ(first->PlayerNum(), -1);
    // CurrentPlayer returns an assignable reference to the shared pointer, so assigning through it
    // swaps the global character.
    CurrentPlayer() = std::make_shared<clsPlayer>();
    EXPECT_NE(CurrentPlayer(), first);
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    CurrentPlayer() = nullptr;  // no object is not silently turned into a blank
    EXPECT_EQ(CurrentPlayer(), nullptr);
    // Leaves a fresh blank installed so later tests that call CurrentPlayer get an object instead
    // of the null set above.
    CurrentPlayer() = std::make_shared<clsPlayer>();
}

TEST(Player, WidthlessCountersDoNotStopAtSixteenBits) {
    clsPlayer p;
    // Both values exceed 32767, the Int16 maximum, so these counters must be held in a wider type
    // for the reads below to match.
    p.SetIronSkin(40000);
    p.SetDex_Aura_Time(70000);
    p.SetIronSkin(p.IronSkin() + 1);
    EXPECT_EQ(p.IronSkin(), 40001);
    EXPECT_EQ(p.Dex_Aura_Time(), 70000);
}

// --- The level rule --------------------------------------------------------

TEST(PlayerLevel, OneAssignmentGainsAtMostOneLevel) {
    // One row per experience assignment: the level set first, the value passed to SetExp, and the
    // level, stored experience and LevelUp count expected afterwards.
    struct Case {
        const char* what;
        Int16 level;
        Int32 startExp;  // stored before the assignment (through the rule)
        Int32 value;
        Int16 wantLevel;
        Int32 wantExp;
        int wantLevelUps;
    };
    // The rows imply a requirement of 1000 at level 1, 2000 at level 2 and 442024000 at level 149:
    // reaching it subtracts it and adds one level, and a remainder still above the next
    // requirement is held one short of it, so 10000000 - 1000 = 9999000 is cut to 1999. Level 0
    // and level 150 keep their stored 0, and negative values are stored as given.
    const Case cases[] = {
        {"blank character ignores experience", 0, 0, 5000, 0, 0, 0},
        {"just short of the next level", 1, 0, 999, 1, 999, 0},
        {"exactly the requirement", 1, 0, 1000, 2, 0, 1},
        {"a huge gain stops one short of the level after", 1, 0, 10000000, 2, 1999, 1},
        {"negative values are stored", 5, 0, -40, 5, -40, 0},
        {"level 149 reaches the ceiling", 149, 0, 442024000, 150, 0, 1},
        {"level 150 ignores a new value", 150, 0, 5, 150, 0, 0},
        {"level 150 ignores the maximum too", 150, 0, 2147483647, 150, 0, 0},
    };
    for (const Case& c : cases) {
        clsPlayer p;
        RecordingListener events;
        // The listener is attached only after SetLevel, so the tallies count just what SetExp
        // raises.
        p.SetLevel(c.level);
        p.SetListener(&events);
        p.SetExp(c.value);
        EXPECT_EQ(p.Level(), c.wantLevel) << c.what;
        EXPECT_EQ(p.Exp(), c.wantExp) << c.what;
        EXPECT_EQ(events.levelUps, c.wantLevelUps) << c.what;
    }
}

TEST(PlayerLevel, AtTheCeilingAStoredSurplusIsCutToTheRequirement) {
    clsPlayer p;
    p.SetLevel(149);
    // 442024000 lifts level 149 to 150; the remaining 446524000 - 1 is already below the level-150
    // requirement of 446524000, so no further cut applies.
    p.SetExp(442024000 + 446524000 - 1);  // one level, then held one short of the next
    ASSERT_EQ(p.Level(), 150);
    EXPECT_EQ(p.Exp(), 446524000 - 1);
    // At level 150 the rule ignores new values, so this zero is dropped.
    p.SetExp(0);
    EXPECT_EQ(p.Exp(), 446524000 - 1);  // below the requirement: left alone

    // 500000 is stored at level 10 without a gain, then the level jumps to 150 directly, bypassing
    // the experience rule.
    clsPlayer q;  // a surplus that arrived while the level was set directly
    q.SetLevel(10);
    q.SetExp(500000);
    q.SetLevel(150);
    // The 1 is ignored, and 500000 is already below 446524000, so the stored value stays as it
    // was.
    q.SetExp(1);
    EXPECT_EQ(q.Exp(), 500000);
}

TEST(PlayerLevel, ALevelGainRecomputesStatisticsBeforeLevelUpButRefillsNothing) {
    clsPlayer p;
    p.SetStren(12);
    p.SetIntel(12);
    p.SetDex(12);
    p.SetCon(12);
    // With all abilities at 12, this refresh sets both maxima to 56 at level 1, so the 30 hit
    // points and 20 mana stored next fit under them.
    p.SetLevel(1);
    p.Refresh_Stats();
    p.SetHitpoints(30);
    p.SetMana(20);
    RecordingListener events;
    Int16 maxSeenInHandler = 0;
    // Captured inside the handler, so the expected value proves the maxima were recomputed before
    // LevelUp was raised.
    events.onLevelUp = [&] { maxSeenInHandler = p.HitPointsMax(); };
    p.SetListener(&events);
    p.SetExp(1000);
    EXPECT_EQ(p.Level(), 2);
    EXPECT_EQ(maxSeenInHandler, 112);  // floor(1.12 * 100)
    // Twice the 130 that a level-1 character with these abilities has in the sample table.
    EXPECT_EQ(p.Attack(), 260);
    // Current hit points and mana keep their values; the gain raises only the maxima.
    EXPECT_EQ(p.Hitpoints(), 30);
    EXPECT_EQ(p.Mana(), 20);
}

// --- Derived statistics ----------------------------------------------------

struct Sample {
    const char* what;
    // Adjusted ability values and weapon damage going in.
    Int16 level, str, intel, dex, con, weapon;
    // Expected results after Refresh_Stats.
    Int16 attack, damage, speed, hpRegen, manaRegen, hpMax, manaMax;
};

TEST(PlayerStats, DerivedStatisticsOfSampleCharacters) {
    // Levels 49 and 50 differ by one, yet damage goes from 5 to 6 and speed from 1 to 2, so a
    // shifted step boundary fails here; weapon damage changes only damage.
    const Sample samples[] = {
        {"level 1, all 12, bare hands", 1, 12, 12, 12, 12, 0, 130, 1, 1, 2, 4, 56, 56},
        {"level 1, all 12, weapon 8", 1, 12, 12, 12, 12, 8, 130, 11, 1, 2, 4, 56, 56},
        {"level 10, bare hands", 10, 20, 15, 20, 20, 0, 1450, 3, 1, 4, 8, 600, 575},
        {"level 10, weapon 25", 10, 20, 15, 20, 20, 25, 1450, 41, 1, 4, 8, 600, 575},
        {"level 49", 49, 0, 0, 0, 0, 0, 4900, 5, 1, 8, 16, 2450, 2450},
        {"level 50", 50, 0, 0, 0, 0, 0, 5000, 6, 2, 8, 16, 2500, 2500},
        {"level 150", 150, 0, 0, 0, 0, 0, 15000, 16, 4, 20, 40, 7500, 7500},
    };
    for (const Sample& s : samples) {
        clsPlayer p;
        // Adjusted values: half from the base, half from the bonus record.
        p.Bonuses()->SetStr(s.str / 2);
        p.Bonuses()->SetIntel(s.intel / 2);
        p.Bonuses()->SetDex(s.dex / 2);
        p.Bonuses()->SetCon(s.con / 2);
        p.SetStren(s.str - s.str / 2);
        p.SetIntel(s.intel - s.intel / 2);
        p.SetDex(s.dex - s.dex / 2);
        p.SetCon(s.con - s.con / 2);
        // SetLevel comes after the abilities and Refresh_Stats comes last, so every derived value
        // is computed from the final inputs.
        p.SetLevel(s.level);
        p.SetWeaponDamage(s.weapon);
        p.Refresh_Stats();
        EXPECT_EQ(p.Attack(), s.attack) << s.what;
        EXPECT_EQ(p.Damage(), s.damage) << s.what;
        EXPECT_EQ(p.Attack_Speed(), s.speed) << s.what;
        EXPECT_EQ(p.HP_Regen(), s.hpRegen) << s.what;
        EXPECT_EQ(p.Mana_Regen(), s.manaRegen) << s.what;
        EXPECT_EQ(p.HitPointsMax(), s.hpMax) << s.what;
        EXPECT_EQ(p.ManaMax(), s.manaMax) << s.what;
    }
}

TEST(PlayerStats, SomeSettersRecomputeAtOnceAndOthersWaitForRefreshStats) {
    clsPlayer p;
    p.SetLevel(1);
    p.Refresh_Stats();
    ASSERT_EQ(p.Attack(), 100);
    ASSERT_EQ(p.Damage(), 1);
    ASSERT_EQ(p.HitPointsMax(), 50);

    p.SetDex(20);  // 1.3 * 100
    EXPECT_EQ(p.Attack(), 130);
    p.SetStren(40);  // 2 * 1.1
    EXPECT_EQ(p.Damage(), 2);
    p.SetIntel(50);  // attack 1.8 * 100, damage 2.5 * 1.1
    EXPECT_EQ(p.Attack(), 180);
    EXPECT_EQ(p.Damage(), 2);
    // Weapon damage also recomputes damage at once, with no Refresh_Stats.
    p.SetWeaponDamage(10);
    EXPECT_EQ(p.Damage(), 25);

    p.SetCon(100);
    p.SetWisdom(50);
    // Constitution and wisdom are stored, but the maximum stays at its level-1 value of 50 until
    // the refresh.
    EXPECT_EQ(p.HitPointsMax(), 50);
    EXPECT_EQ(p.HP_Regen(), 2);
    EXPECT_EQ(p.ManaMax(), 50);  // intelligence waits for the refresh too
    p.Refresh_Stats();
    // 100 and 75 match 50 per level scaled by 1 + ability / 100, for constitution 100 and
    // intelligence 50.
    EXPECT_EQ(p.HitPointsMax(), 100);
    EXPECT_EQ(p.ManaMax(), 75);

    // Bonus changes are read by the adjusted getters at once but enter the
    // computed statistics only when something recomputes them.
    p.Bonuses()->SetDex(100);
    // 20 base plus 100 bonus.
    EXPECT_EQ(p.AdjDex(), 120);
    // Attack still holds the 180 computed when intelligence was set; changing the bonus alone
    // recomputes nothing.
    EXPECT_EQ(p.Attack(), 180);
    p.SetLevel(1);  // the level setter recomputes damage and attack
    // Recomputed with adjusted dexterity 120: 1 + 120 × 1.5 / 100 = 2.8, plus the 0.5 that
    // intelligence 50 added above, gives 3.3 × 100.
    EXPECT_EQ(p.Attack(), 330);
}

TEST(PlayerStats, AdjustedGettersAddTheRunningBonusTotal) {
    clsPlayer p;
    // Each adjusted getter is the stored value plus its bonus field, with no floor; the sums below
    // include negatives and zero.
    p.SetAC(30);
    p.Bonuses()->SetAC(-40);
    EXPECT_EQ(p.AdjAc(), -10);
    p.SetHitPointsMax(100);
    p.Bonuses()->SetHP(25);
    EXPECT_EQ(p.AdjHPMax(), 125);
    p.SetManaMax(10);
    p.Bonuses()->SetMana(-15);
    EXPECT_EQ(p.AdjManaMax(), -5);
    p.SetWisdom(7);
    p.Bonuses()->SetWis(2);
    EXPECT_EQ(p.AdjWis(), 9);
    p.SetAttack_Speed(1);
    p.Bonuses()->SetAttackSpeed(2);
    EXPECT_EQ(p.AdjAttackSpeed(), 3);
    p.Bonuses()->SetDamage(4);
    // Base damage is still its default of 1, so the sum is 1 + 4.
    EXPECT_EQ(p.AdjDamage(), 5);
    p.Bonuses()->SetAttackRating(9);
    // Attack is 0 on a blank character, so only the bonus shows.
    EXPECT_EQ(p.AdjAttackRating(), 9);
    p.SetHP_Regen(3);
    p.Bonuses()->SetHPRegen(1);
    EXPECT_EQ(p.AdjHPRegen(), 4);
    p.SetMana_Regen(6);
    p.Bonuses()->SetManaRegen(-6);
    EXPECT_EQ(p.AdjManaRegen(), 0);
}

// A statistic that leaves 16 bits is an error for the caller, and the field
// being computed keeps what it had.
TEST(PlayerStats, AnOverflowReachesTheCallerAndTheFieldKeepsItsValue) {
    clsPlayer p;
    // Level 100 with zero abilities gives attack 10000 and maximum hit points 5000, which leaves
    // room to push one statistic past 32767.
    p.SetLevel(100);
    p.Refresh_Stats();
    ASSERT_EQ(p.Attack(), 10000);
    ASSERT_EQ(p.HitPointsMax(), 5000);

    // f = 220 * 1.5 / 100 + 1 = 4.3: 43000 does not fit.
    try {
        p.SetDex(220);
        FAIL() << "attack 43000 was stored";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::Overflow);
    }
    EXPECT_EQ(p.Attack(), 10000);

    // In Refresh_Stats the steps before the failing one keep their results.
    p.SetDex(0);
    p.SetCon(600);
    p.SetStren(40);
    try {
        p.Refresh_Stats();
        FAIL() << "hit points 35000 were stored";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::Overflow);
    }
    EXPECT_EQ(p.Damage(), 22);  // 2 * 11, recomputed before the failure
    EXPECT_EQ(p.HP_Regen(), 232);  // 16 * 14.5
    // The failing step left its field at the earlier 5000.
    EXPECT_EQ(p.HitPointsMax(), 5000);

    // An adjusted sum past 16 bits is refused too.
    p.Bonuses()->SetStr(32767);
    EXPECT_THROW(p.AdjStr(), BMError);
}

// --- Clamping setters ------------------------------------------------------

TEST(PlayerHitpoints, DeathIsRaisedOnlyBelowZeroAndTheValueStands) {
    // Maximum 45 plus bonus 5 gives a cap of 50. Values above it are cut, values below zero are
    // stored as given and raise Death, and zero raises nothing.
    struct Case { Int16 value; Int16 want; int deaths; };
    const Case cases[] = {{0, 0, 0}, {-1, -1, 1}, {-500, -500, 1}, {40, 40, 0}, {50, 50, 0}, {51, 50, 0},
                          {32767, 50, 0}};
    for (const Case& c : cases) {
        clsPlayer p;
        p.SetHitPointsMax(45);
        p.Bonuses()->SetHP(5);
        RecordingListener events;
        Int16 seenInHandler = 0;
        // Captured in the handler, it shows the negative value is stored before Death is raised.
        events.onDeath = [&] { seenInHandler = p.Hitpoints(); };
        p.SetListener(&events);
        p.SetHitpoints(c.value);
        EXPECT_EQ(p.Hitpoints(), c.want) << c.value;
        EXPECT_EQ(events.deaths, c.deaths) << c.value;
        if (c.deaths) {
            EXPECT_EQ(seenInHandler, c.value);
        }
    }
}

TEST(PlayerHitpoints, AListenerThatRewritesHitPointsIsNotOverridden) {
    clsPlayer p;
    p.SetHitPointsMax(100);
    RecordingListener events;
    // The handler's 77 is what remains, so the setter does not write again after raising Death.
    events.onDeath = [&] { p.SetHitpoints(77); };
    p.SetListener(&events);
    p.SetHitpoints(-3);
    EXPECT_EQ(p.Hitpoints(), 77);
    EXPECT_EQ(events.deaths, 1);
}

TEST(PlayerHitpoints, AHandlerThatDropsTheLastReferenceDoesNotDestroyTheCharacterMidEvent) {
    auto p = std::make_shared<clsPlayer>();
    std::weak_ptr<clsPlayer> watch = p;
    struct Dropper : IPlayerEvents {
        std::shared_ptr<clsPlayer>* holder;
        bool aliveAfterDrop = false;
        std::weak_ptr<clsPlayer> watch;
        void Death() override {
            // Drops the test's only shared pointer from inside the event; the weak pointer shows
            // whether the object still lives at that moment.
            holder->reset();
            aliveAfterDrop = !watch.expired();
        }
    } dropper;
    dropper.holder = &p;
    dropper.watch = watch;
    p->SetListener(&dropper);
    // Held as a raw pointer because p is reset during the call below.
    clsPlayer* raw = p.get();
    raw->SetHitpoints(-1);
    EXPECT_TRUE(dropper.aliveAfterDrop);
    EXPECT_TRUE(watch.expired());  // released once the event is over
}

TEST(PlayerClamps, ManaSpellEnergyAndGuildExperience) {
    {
        clsPlayer p;
        // With maximum 40, negative mana is raised to the floor of 0 and anything above 40 is cut
        // to 40.
        p.SetManaMax(40);
        p.SetMana(-5);
        EXPECT_EQ(p.Mana(), 0);
        p.SetMana(40);
        EXPECT_EQ(p.Mana(), 40);
        p.SetMana(41);
        EXPECT_EQ(p.Mana(), 40);
        p.Bonuses()->SetMana(-50);  // the cap is tested before the floor
        p.SetMana(0);
        // The adjusted maximum is 40 - 50 = -10. Since 0 is above it, 0 is cut to -10, and the
        // floor is not applied afterwards.
        EXPECT_EQ(p.Mana(), -10);
    }
    {
        // Spell energy is capped at 50 per level (150 at level 3, 7500 at level 150) with a floor
        // of 0; at level 0 the cap is 0.
        struct Case { Int16 level; Int32 value; Int32 want; };
        const Case cases[] = {{3, 200, 150}, {3, 150, 150}, {3, 149, 149}, {3, 0, 0},
                              {3, -1, 0},    {0, 1, 0},     {0, 500, 0},   {150, 2147483647, 7500}};
        for (const Case& c : cases) {
            clsPlayer p;
            p.SetLevel(c.level);
            p.SetSpell_Energy(c.value);
            EXPECT_EQ(p.Spell_Energy(), c.want) << c.level << " / " << c.value;
        }
    }
    {
        clsPlayer p;
        // Guild experience has an upper cap of 1000000000 but no floor, so -7 is kept.
        p.SetGuildExp(1000000001);
        EXPECT_EQ(p.GuildExp(), 1000000000);
        p.SetGuildExp(1000000000);
        EXPECT_EQ(p.GuildExp(), 1000000000);
        p.SetGuildExp(-7);
        EXPECT_EQ(p.GuildExp(), -7);
    }
}

}  // namespace
