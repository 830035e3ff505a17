/*
 * Exercises combat and map movement for clsPlayer and clsMonster: the player's Attack_Monster, the
 * monster's Attack_Player, Move through named exits, target changes and the Killed death penalty.
 * Randomness comes from a ScriptedRandomSource installed with SetRandomSource. RollOf and RawOf
 * feed it so that each draw lands on a chosen roll or raw value, and the tests also count the
 * draws consumed. In the attack tests the hit roll is drawn first and the damage value second,
 * only on a hit. The PlayerOnMap fixture builds three rooms joined by exits and attaches a
 * PlayerEvents listener to a fresh character.
 */
#include "model/bmerror.h"
#include "model/exit.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// A draw that makes a percent roll come out as k (1..100).
float RollOf(int k) { return (static_cast<float>(k) - 0.5f) / 100.0f; }
// A draw that makes floor(r * bound) come out as raw.
float RawOf(int raw, int bound) { return (static_cast<float>(raw) + 0.5f) / static_cast<float>(bound); }

// Builds a monster with the given armour, level and full hit points; the maximum is set before the
// current value.
std::shared_ptr<clsMonster> MakeMonster(Int16 ac, Int16 level, Int32 hp) {
    auto m = std::make_shared<clsMonster>();
    m->SetAC(ac);
    m->SetLevel(level);
    m->SetHitPointsMax(hp);
    m->SetHitpoints(hp);
    return m;
}

// Counts monster deaths and runs an optional hook inside the event, after the count.
struct MonsterDeaths : IMonsterEvents {
    int deaths = 0;
    std::function<void()> onDeath;
    void Death(clsMonster&) override {
        ++deaths;
        if (onDeath) onDeath();
    }
};

// The same tallies as in the player tests, with hooks on Move and Death so a test can inspect or
// change the character mid-event.
struct PlayerEvents : IPlayerEvents {
    int moves = 0, deaths = 0, levelUps = 0, attacks = 0;
    std::function<void()> onMove, onDeath;
    void Move() override {
        ++moves;
        if (onMove) onMove();
    }
    void Death() override {
        ++deaths;
        if (onDeath) onDeath();
    }
    void LevelUp() override { ++levelUps; }
    void Attacking() override { ++attacks; }
};

// --- Attack_Monster --------------------------------------------------------

TEST(AttackMonster, TheHitChanceIsStrictlyBelowTheRoundedChance) {
    // Per row, the chance is attack / armour × 50. 125 / 100 gives 62.5 and 127 / 100 gives 63.5,
    // so the rows check that halves go to the even neighbour and that a hit needs a roll strictly
    // below the chance.
    struct Case {
        const char* what;
        Int32 attack;
        Int16 ac;
        int roll;
        bool hit;
    };
    // Armour of zero or below is handled apart from the ratio: negative armour never hits, and
    // zero armour hits on any positive rating but misses on 0.
    const Case cases[] = {
        {"chance 50, roll 49", 100, 100, 49, true},
        {"chance 50, roll 50", 100, 100, 50, false},
        {"62.5 rounds to 62, roll 61", 125, 100, 61, true},
        {"62.5 rounds to 62, roll 62", 125, 100, 62, false},
        {"63.5 rounds to 64, roll 63", 127, 100, 63, true},
        {"63.5 rounds to 64, roll 64", 127, 100, 64, false},
        {"chance 100 misses on 100", 200, 100, 100, false},
        {"chance 100 hits on 99", 200, 100, 99, true},
        {"chance 130 hits every roll", 130, 50, 100, true},
        {"chance 1 never hits", 2, 100, 1, false},
        {"negative armour never hits", 100, -5, 1, false},
        {"no armour: any positive rating hits", 1, 0, 100, true},
        {"no armour: a rating of 0 misses", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        clsPlayer p;
        p.SetIronBreaker(1000);  // no reduction, so a hit deals its raw damage
        auto m = MakeMonster(c.ac, 0, 1000);
        // RawOf(7, 10) with maximum damage 10 gives floor(0.75 × 10) = 7.
        ScriptedRandomSource rnd{RollOf(c.roll), RawOf(7, 10)};
        SetRandomSource(&rnd);
        const Int16 dealt = p.Attack_Monster(m, c.attack, 10);
        EXPECT_EQ(dealt, c.hit ? 7 : 0) << c.what;
        EXPECT_EQ(m->Hitpoints(), c.hit ? 993 : 1000) << c.what;
        EXPECT_EQ(rnd.Draws(), c.hit ? 2 : 1) << c.what;  // a miss draws no damage
        SetRandomSource(nullptr);
    }
}

TEST(AttackMonster, LevelAndArmourReduceTheBlowAndIronBreakerTakesThatBack) {
    struct Case {
        const char* what;
        Int16 level;
        Int16 ac;
        Int16 ironBreaker;
        Int16 want;
    };
    // With a raw blow of 40, 35 is 40 less 12.5 %. Iron Breaker 10 gives 36, and Iron Breaker 60
    // restores the full 40.
    const Case cases[] = {
        {"level 10, AC 100", 10, 100, 0, 35},
        {"Iron Breaker 10", 10, 100, 10, 36},
        {"Iron Breaker 60 removes it all", 10, 100, 60, 40},
        {"capped at 90 % (and 1 - 0.9 is just below 0.1)", 100, 1000, 0, 3},
    };
    for (const Case& c : cases) {
        clsPlayer p;
        p.SetIronBreaker(c.ironBreaker);
        auto m = MakeMonster(c.ac, c.level, 500);
        // Every row draws roll 1 and raw 40 of 100 with rating 30000, which puts the chance far
        // above 100, so only the reduction varies.
        ScriptedRandomSource rnd{RollOf(1), RawOf(40, 100)};
        SetRandomSource(&rnd);
        EXPECT_EQ(p.Attack_Monster(m, 30000, 100), c.want) << c.what;
        EXPECT_EQ(m->Hitpoints(), 500 - c.want) << c.what;
        SetRandomSource(nullptr);
    }
}

TEST(AttackMonster, MinusOneStandsForTheCharactersOwnRatingAndDamage) {
    clsPlayer p;
    p.SetLevel(1);  // Attack 100
    p.SetWeaponDamage(100);  // Damage 100
    p.SetIronBreaker(1000);
    p.Bonuses()->SetAttackRating(24);  // counts: rating 124, chance 62
    p.Bonuses()->SetDamage(50);        // does not count
    ASSERT_EQ(p.Attack(), 100);
    ASSERT_EQ(p.Damage(), 100);
    auto m = MakeMonster(100, 0, 1000);
    // Two calls: roll 61 hits against chance 62 and is followed by the damage draw, then roll 62
    // misses and draws nothing else, which empties the script.
    ScriptedRandomSource rnd{RollOf(61), RawOf(40, 100), RollOf(62)};
    SetRandomSource(&rnd);
    // With bound 150 the same draw would give 60, so 40 shows that damage -1 uses Damage() and not
    // the bonus.
    EXPECT_EQ(p.Attack_Monster(m, -1, -1), 40);
    EXPECT_EQ(p.Attack_Monster(m, -1, -1), 0);
    EXPECT_EQ(rnd.Remaining(), 0u);
}

TEST(AttackMonster, AValueOutOfRangeIsAnOverflowThatLeavesTheMonsterAlone) {
    struct Case {
        const char* what;
        Int32 attack;
        Int16 ratingBonus;
        Int32 monsterHp;
        int draws;  // taken before the error
    };
    // Row 1: 50000000 against armour 1 is a chance near 2.5 billion, past 2147483647, so the error
    // comes before any draw. Row 2: rating -1 means 100 plus a 32767 bonus, past the Int16 range.
    // Row 3: both draws are taken, and the blow of 100 would take -2147483600 below -2147483648.
    const Case cases[] = {
        {"a chance too large for 32 bits, before any draw", 50000000, 0, 1000, 0},
        {"the character's rating plus its bonus past 16 bits", -1, 32767, 1000, 0},
        {"the monster's hit points below the 32-bit range", 30000, 0, -2147483600, 2},
    };
    for (const Case& c : cases) {
        clsPlayer p;
        p.SetLevel(1);  // Attack 100
        p.SetIronBreaker(1000);
        p.Bonuses()->SetAttackRating(c.ratingBonus);
        auto m = MakeMonster(1, 0, c.monsterHp);
        ScriptedRandomSource rnd{RollOf(1), RawOf(100, 101)};
        SetRandomSource(&rnd);
        try {
            p.Attack_Monster(m, c.attack, 101);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const BMError& e) {
            EXPECT_EQ(e.Number(), ErrNum::Overflow) << c.what;
        }
        // In every row the monster's hit points are untouched.
        EXPECT_EQ(m->Hitpoints(), c.monsterHp) << c.what;
        EXPECT_EQ(rnd.Draws(), c.draws) << c.what;
        SetRandomSource(nullptr);
    }
}

TEST(AttackMonster, AZeroBlowStillPassesThroughTheHitPointSetter) {
    clsPlayer p;
    auto m = MakeMonster(100, 0, 0);  // already at 0: each store raises Death again
    MonsterDeaths deaths;
    m->SetListener(&deaths);
    ScriptedRandomSource rnd{RollOf(1), RawOf(0, 10)};
    SetRandomSource(&rnd);
    // The 0 is still stored through the monster's setter, which is why the monster already at 0
    // raises Death once.
    EXPECT_EQ(p.Attack_Monster(m, 1000, 10), 0);
    EXPECT_EQ(deaths.deaths, 1);
}

TEST(AttackMonster, TheMonstersDeathIsRaisedInsideTheCallAndTheMonsterSurvivesItsRemoval) {
    auto room = std::make_shared<clsRoom>();
    auto m = MakeMonster(100, 0, 10);
    room->Monster_Add(m);
    m->SetRoom(room);
    std::weak_ptr<clsMonster> watch = m;
    clsPlayer p;
    p.SetIronBreaker(1000);
    MonsterDeaths deaths;
    Int32 hpInHandler = 0;
    // Reads the monster through the weak pointer. -30 is 10 minus the 40 dealt, so the damage is
    // stored before Death; the handler then removes the monster from the room.
    deaths.onDeath = [&] {
        hpInHandler = watch.lock()->Hitpoints();
        watch.lock()->Death();  // leaves the room, as the window's handler does
    };
    m->SetListener(&deaths);
    ScriptedRandomSource rnd{RollOf(1), RawOf(40, 100)};
    SetRandomSource(&rnd);
    // After the move, target and the room hold the references; target keeps the monster alive once
    // the handler removes it from the room.
    std::shared_ptr<clsMonster> target = std::move(m);
    EXPECT_EQ(p.Attack_Monster(target, 30000, 100), 40);
    EXPECT_EQ(deaths.deaths, 1);
    EXPECT_EQ(hpInHandler, -30);
    // The room's list is empty after the call.
    EXPECT_EQ(room->MonsterCount(), 0);
}

// --- Attack_Player: the monster's blow as the character takes it -----------

TEST(AttackPlayer, ChanceIronSkinAndTheAbsorbPool) {
    struct Case {
        const char* what;
        Int16 attack;
        Int16 adjAc;
        Int32 playerAc;
        int roll;
        int raw;
        int64_t ironSkin;
        Int32 absorb;
        Int16 wantDealt;
        Int16 wantHp;
        Int32 wantAbsorb;
    };
    // Monster attack 10 against adjusted AC 10 gives chance 50, and AC -1 takes the character's
    // own AC of 10. The dealt value is the blow before absorption: a pool of 3 lets 2 through (hp
    // 98, pool 0), a pool of 10 absorbs all 5 and keeps 5, and an equal pool ends at 0.
    const Case cases[] = {
        {"chance 50, roll 49 hits", 10, 10, 1, 49, 5, 0, 0, 5, 95, 0},
        {"chance 50, roll 50 misses", 10, 10, 1, 50, 5, 0, 0, 0, 100, 0},
        {"-1 uses the character's AC", 10, -1, 10, 50, 5, 0, 0, 0, 100, 0},
        {"Iron Skin 25: 4.5 rounds to 4", 10, 1, 1, 1, 5, 25, 0, 4, 96, 0},
        {"pool smaller than the blow", 10, 1, 1, 1, 5, 0, 3, 5, 98, 0},
        {"pool larger than the blow", 10, 1, 1, 1, 5, 0, 10, 5, 100, 5},
        {"pool equal to the blow", 10, 1, 1, 1, 5, 0, 5, 5, 100, 0},
    };
    for (const Case& c : cases) {
        auto p = std::make_shared<clsPlayer>();
        p->SetHitPointsMax(100);
        p->SetHitpoints(100);
        p->SetAC(c.playerAc);
        p->SetIronSkin(c.ironSkin);
        p->SetDamage_Absorb(c.absorb);
        auto m = std::make_shared<clsMonster>();
        m->SetAttack(c.attack);
        m->SetDamage(10);
        // Monster damage 10 is the draw bound, so raw 5 is a blow of 5 before Iron Skin.
        ScriptedRandomSource rnd{RollOf(c.roll), RawOf(c.raw, 10)};
        SetRandomSource(&rnd);
        EXPECT_EQ(m->Attack_Player(p, c.adjAc), c.wantDealt) << c.what;
        EXPECT_EQ(p->Hitpoints(), c.wantHp) << c.what;
        EXPECT_EQ(p->Damage_Absorb(), c.wantAbsorb) << c.what;
        SetRandomSource(nullptr);
    }
}

// --- Move, target, death penalty -------------------------------------------

class PlayerOnMap : public ::testing::Test {
protected:
    // Room 0 leads to room 1 by Enter. Rooms 1 and 2 point at each other by North and South, which
    // forms a reference cycle through their exit lists.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            rooms.push_back(std::make_shared<clsRoom>());
            rooms.back()->SetRoomNum(i);
        }
        rooms[0]->Exits()->Add(QStringLiteral("Enter"), rooms[1]);
        rooms[1]->Exits()->Add(QStringLiteral("North"), rooms[2]);
        rooms[2]->Exits()->Add(QStringLiteral("South"), rooms[1]);
        player = std::make_shared<clsPlayer>();
        // events lives in the fixture, so it outlasts every call made on player.
        player->SetListener(&events);
    }
    std::vector<std::shared_ptr<clsRoom>> rooms;
    std::shared_ptr<clsPlayer> player;
    PlayerEvents events;
};

TEST_F(PlayerOnMap, MoveGoesThroughTheNamedExitAndThenRaisesMove) {
    player->SetRoom(rooms[0]);
    std::shared_ptr<clsRoom> seenInHandler;
    // Captured in the handler: the room is already updated when Move is raised.
    events.onMove = [&] { seenInHandler = player->Room(); };
    player->Move(QStringLiteral("Enter"));
    EXPECT_EQ(player->Room(), rooms[1]);
    EXPECT_EQ(seenInHandler, rooms[1]);
    EXPECT_EQ(events.moves, 1);
    player->Move(QStringLiteral("North"));
    EXPECT_EQ(player->Room(), rooms[2]);
    EXPECT_EQ(events.moves, 2);
}

TEST_F(PlayerOnMap, AnExitTheRoomDoesNotHaveLeavesTheCharacterWhereItIs) {
    player->SetRoom(rooms[1]);
    // Exit names match exactly. Room 1 has North, yet north fails, as do West and the empty name,
    // and none of them raises Move.
    for (const char* name : {"north", "West", ""}) {
        player->Move(QString::fromLatin1(name));
        EXPECT_EQ(player->Room(), rooms[1]) << name;
    }
    EXPECT_EQ(events.moves, 0);
    // A character without a room ignores Move and stays without one.
    clsPlayer nowhere;  // not on the map yet
    nowhere.Move(QStringLiteral("Enter"));
    EXPECT_EQ(nowhere.Room(), nullptr);
}

TEST_F(PlayerOnMap, TheCharacterDoesNotKeepItsRoomAlive) {
    player->SetRoom(rooms[2]);
    rooms[1]->SetExits(nullptr);  // break the cycle between rooms 1 and 2
    rooms[2]->SetExits(nullptr);
    // Popping the vector drops the last strong reference to room 2; Room() returning null shows
    // the character does not own its room.
    rooms.pop_back();
    EXPECT_EQ(player->Room(), nullptr);
}

TEST_F(PlayerOnMap, EverySetOfTheTargetRaisesAttacking) {
    auto m = std::make_shared<clsMonster>();
    Int32 seen = 0;
    struct Watcher : IPlayerEvents {
        clsPlayer* p;
        int attacks = 0;
        Int32* seen;
        void Attacking() override {
            ++attacks;
            *seen = p->Monster()->MonsterNum();
        }
    } w;
    w.p = player.get();
    w.seen = &seen;
    player->SetListener(&w);
    EXPECT_EQ(player->Monster()->MonsterNum(), -1);  // starts with a blank
    m->SetMonsterNum(-4);
    player->SetMonster(m);
    EXPECT_EQ(seen, -4);
    // Setting the same monster again still raises Attacking.
    player->SetMonster(m);  // the same one again
    player->SetMonster(std::make_shared<clsMonster>());
    EXPECT_EQ(seen, -1);
    player->SetMonster(nullptr);  // "no target" is held as a blank
    ASSERT_NE(player->Monster(), nullptr);
    EXPECT_EQ(player->Monster()->MonsterNum(), -1);
    // One event for each of the four SetMonster calls, including the repeat and the null.
    EXPECT_EQ(w.attacks, 4);
}

TEST_F(PlayerOnMap, TheDeathPenaltyByLevel) {
    struct Case {
        const char* what;
        Int16 level;
        Int32 exp;
        Int16 wantLevel;
        Int32 wantExp;
    };
    // At level 10 the loss is a third of 512000, 170667 after rounding, and level 9 loses nothing.
    // With no more experience than the loss, the level drops and the level-9 requirement of 256000
    // is added first: 100000 + 256000 - 170667 = 185333, and 170667 lands on exactly 256000.
    const Case cases[] = {
        {"level 9 keeps its experience", 9, 100, 9, 100},
        {"level 10 loses a third of 512000", 10, 200000, 10, 29333},
        {"one more than the loss stays at level 10", 10, 170668, 10, 1},
        {"exactly the loss costs a level", 10, 170667, 9, 256000},
        {"less than the loss costs a level", 10, 100000, 9, 185333},
    };
    for (const Case& c : cases) {
        auto p = std::make_shared<clsPlayer>();
        PlayerEvents ev;
        p->SetCon(20);
        p->SetIntel(10);
        p->SetLevel(c.level);
        p->SetExp(c.exp);
        p->Refresh_Stats();
        // Status values set before death. The checks below show which ones the penalty clears and
        // which, slow and haste, survive it.
        p->SetGold(100);
        p->SetMana(3);
        p->SetDrunk(40);
        p->SetStun(2);
        p->SetDamage_Absorb(9);
        p->SetDamage_Shield_Length(4);
        p->SetDamage_Shield_Amount(6);
        p->SetSlow(5);
        p->SetHaste_Time(7);
        auto fought = std::make_shared<clsMonster>();
        fought->SetMonsterNum(-3);
        p->SetMonster(fought);
        p->SetRoom(rooms[2]);
        rooms[2]->SetGold(12);
        // The listener is attached last, so the setup calls, including SetMonster, raise nothing
        // into ev.
        p->SetListener(&ev);
        Int16 hpSeenInMove = 0;
        Int32 expSeenInMove = 0;
        // Move is raised while hit points and experience are still those of the dying character,
        // so the other penalty steps follow it; the target set here is still replaced afterwards.
        ev.onMove = [&] {
            hpSeenInMove = p->Hitpoints();
            expSeenInMove = p->Exp();
            p->SetMonster(fought);  // whatever the listener targets is replaced
        };
        // Killed runs inside the Death event. Room 0 is passed, yet the character ends in room 1,
        // the room that room 0's Enter exit leads to.
        ev.onDeath = [&] { p->Killed(rooms[0]); };

        p->SetHitpoints(-5);

        EXPECT_EQ(ev.deaths, 1) << c.what;  // the one that started it
        EXPECT_EQ(ev.moves, 1) << c.what;
        EXPECT_EQ(ev.attacks, 1) << c.what;  // the listener's own, none from the penalty
        EXPECT_EQ(ev.levelUps, 0) << c.what;
        EXPECT_EQ(hpSeenInMove, -5) << c.what;
        EXPECT_EQ(expSeenInMove, c.exp) << c.what;
        // The character's 100 gold is left in room 2, where it died, on top of the room's 12.
        EXPECT_EQ(rooms[2]->Gold(), 112) << c.what;
        EXPECT_EQ(p->Gold(), 0) << c.what;
        EXPECT_EQ(p->Room(), rooms[1]) << c.what;
        EXPECT_EQ(p->Level(), c.wantLevel) << c.what;
        EXPECT_EQ(p->Exp(), c.wantExp) << c.what;
        // Maximum hit points are recomputed for the resulting level with constitution 20, and
        // current hit points and mana are refilled to the adjusted maxima.
        EXPECT_EQ(p->HitPointsMax(), static_cast<Int16>(1.2 * 50 * c.wantLevel)) << c.what;
        EXPECT_EQ(p->Hitpoints(), p->AdjHPMax()) << c.what;
        EXPECT_EQ(p->Mana(), p->AdjManaMax()) << c.what;
        EXPECT_EQ(p->Drunk(), 0);
        EXPECT_EQ(p->Stun(), 0);
        EXPECT_EQ(p->Damage_Absorb(), 0);
        EXPECT_EQ(p->Damage_Shield_Length(), 0);
        EXPECT_EQ(p->Damage_Shield_Amount(), 0);
        EXPECT_EQ(p->Slow(), 5);
        EXPECT_EQ(p->Haste_Time(), 7);
        EXPECT_NE(p->Monster(), fought) << c.what;
        EXPECT_EQ(p->Monster()->MonsterNum(), -1) << c.what;
    }
}

TEST_F(PlayerOnMap, TheDeathPenaltyAppliesAtTheLevelCeilingToo) {
    // At the ceiling the level rule accepts no experience, so arrive at it.
    auto p = std::make_shared<clsPlayer>();
    p->SetLevel(149);
    // Arriving from level 149 leaves 200000000 stored at level 150, below the 446524000
    // requirement.
    p->SetExp(442024000 + 200000000);
    ASSERT_EQ(p->Level(), 150);
    ASSERT_EQ(p->Exp(), 200000000);
    p->SetRoom(rooms[2]);
    // At the ceiling the loss is still subtracted; 200000000 exceeds it, so the level stays at
    // 150.
    p->Killed(rooms[0]);
    EXPECT_EQ(p->Level(), 150);
    EXPECT_EQ(p->Exp(), 200000000 - 148841333);  // 446524000 / 3, rounded
}

}  // namespace
