// The clock's tick: its order, the character's and the monsters' rounds,
// regeneration and mantra upkeep, flight, the hardcore end and errors.
#include "clock_env.h"

#include "adventure/adventurecore.h"
#include "model/bonus.h"
#include "model/ruletables.h"

#include <limits>

using clocktest::ClockTest;

namespace {
// The separator line of forty-two underscores. Tests check whether it was printed to tell whether
// a fight round closed.
const QString kUnderscores(42, QLatin1Char('_'));
}

// --- order of the tick -----------------------------------------------------------

TEST_F(ClockTest, PlayTimeGrowsAMinuteEveryThirtyTicks) {
    // TickCount goes from 28 to 29 with Time unchanged, then wraps to 0 as Time goes from 7 to 8.
    // The minute is added on the tick that would bring the count to 30.
    LoadWith({});
    core->TickCount = 28;
    player->SetTime(7);
    const auto lines = Tick();
    EXPECT_EQ(core->TickCount, 29);
    EXPECT_EQ(player->Time(), 7);
    Tick();
    EXPECT_EQ(core->TickCount, 0);
    EXPECT_EQ(player->Time(), 8);
    // With no target, the caption reads None, the play-time box shows the new minute, and no
    // separator appears.
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("lblAttacking")), QStringLiteral("Attacking: None"));
    EXPECT_EQ(core->Controls().Text(QStringLiteral("txtTimePlayed")), mdlPublic::Format_Play_Time(8));
    EXPECT_FALSE(Has(lines, kUnderscores));
}

// Stun and slow at 1 end on the first tick, each with its line. Weakness at 2 needs a second tick,
// and its line appears only on the tick that brings Weak_Time to 0.
TEST_F(ClockTest, ConditionsCountDownAndSayWhenTheyEnd) {
    LoadWith({});
    player->SetStun(1);
    player->SetSlow(1);
    player->SetWeak_Time(2);
    auto lines = Tick();
    EXPECT_TRUE(Has(lines, QStringLiteral("You begin to shake the stun off.")));
    EXPECT_TRUE(Has(lines, QStringLiteral("You begin to move at normal speed.")));
    EXPECT_FALSE(Has(lines, QStringLiteral("Your strength returns to you.")));
    EXPECT_EQ(player->Weak_Time(), 1);
    lines = Tick();
    EXPECT_TRUE(Has(lines, QStringLiteral("Your strength returns to you.")));
    EXPECT_EQ(player->Stun(), 0);
    EXPECT_EQ(player->Weak_Time(), 0);
}

// The ring is equipped with a 100 percent effect. Even so, only the sobering draw is taken, so a
// stunned character rolls neither a blow nor an item effect. The separator and the target's
// controls still update.
TEST_F(ClockTest, AStunnedCharacterFightsWithoutABlowAndItsItemsStayQuiet) {
    auto rat = Foe(QStringLiteral("Rat"));
    LoadWith({rat});
    player->SetMonster(rat);
    player->SetStun(3);
    auto ring = advtest::Item(QStringLiteral("Ring"));
    ring->SetUnique(-1);
    ring->SetEffect(1);
    ring->SetPercent_Effect(100);
    ASSERT_TRUE(player->Add_Inventory_Item(ring, true));
    ring->SetEquiped(-1);
    // dice.draws counts every random draw, so the difference isolates this tick's draws.
    const int before = dice.draws;
    const auto lines = Tick();
    EXPECT_TRUE(Has(lines, QStringLiteral("You are too stunned to attack")));
    EXPECT_TRUE(Has(lines, kUnderscores));
    EXPECT_EQ(rat->Hitpoints(), 1000);
    EXPECT_EQ(dice.draws - before, 1);  // the sobering roll alone
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("lblAttacking")), QStringLiteral("Attacking: Rat"));
    EXPECT_EQ(core->Controls().Value(QStringLiteral("PBMonster")), 1000);
}

// A negative MonsterNum marks a target that is no longer present. The tick neither strikes it nor
// names it, and the caption falls back to None.
TEST_F(ClockTest, ATargetThatLeftTheRoomGetsNoBlowAndNoSeparator) {
    LoadWith({});
    auto gone = Foe(QStringLiteral("Ghost"));
    gone->SetMonsterNum(-7);
    player->SetMonster(gone);
    const auto lines = Tick();
    EXPECT_FALSE(Has(lines, kUnderscores));
    EXPECT_EQ(Count(lines, QStringLiteral("Ghost")), 0);
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("lblAttacking")), QStringLiteral("Attacking: None"));
}

// --- the character's rounds ------------------------------------------------------------

TEST_F(ClockTest, BlowsPerTickFollowSpeedMantraHasteAndSlow) {
    // Each row counts the lines containing " the Rat" as blows, and lists lines that must appear
    // and lines that must not.
    struct Case {
        const char* what;
        std::function<void()> setup;
        int blows;
        std::vector<const char*> lines, absent;
    };
    const std::vector<Case> cases = {
        {"plain", [] {}, 1, {}, {}},
        {"speed mantra 20",
         [this] {
             // Mantra5 at 20 gives one extra blow and 21 gives two, so the step lies between those
             // two values.
             player->SetMantra5(20);
             Switch_On(4);
         },
         2,
         {"***You feel the quickening of the Mantra of Speed***"},
         {}},
        {"speed mantra 21",
         [this] {
             player->SetMantra5(21);
             Switch_On(4);
         },
         3, {}, {}},
        {"speed mantra 0",
         [this] {
             // Switched on at 0, the speed mantra adds nothing to the single blow.
             player->SetMantra5(0);
             Switch_On(4);
         },
         1, {}, {}},
        {"haste 2",
         [this] {
             // A haste amount of 2 adds two blows to the plain one, with its line.
             player->SetHaste_Time(3);
             player->SetHaste_Amount(2);
         },
         3,
         {"You feel bursting with speed."},
         {}},
        {"slow beats haste",
         [this] {
             // Slow wins over both an AttackSpeed bonus of 4 and haste 2: one blow, the sluggish
             // line, and no haste line.
             player->Bonuses()->SetAttackSpeed(4);
             player->SetSlow(2);
             player->SetHaste_Time(3);
             player->SetHaste_Amount(2);
         },
         1,
         {"You feel sluggish and cannot move fast."},
         {"You feel bursting with speed."}},
        {"equipment speed",
         [this] { player->Bonuses()->SetAttackSpeed(2); }, 3, {}, {}},
    };
    // Fight_A_Rat is called inside the loop, so each row starts from its own fight before its
    // setup runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fight_A_Rat(0.99f, 100000);
        c.setup();
        const auto lines = Tick();
        EXPECT_EQ(Count(lines, QStringLiteral(" the Rat")), c.blows);
        for (const char* l : c.lines) EXPECT_TRUE(Has(lines, QString::fromLatin1(l))) << l;
        for (const char* l : c.absent) EXPECT_FALSE(Has(lines, QString::fromLatin1(l))) << l;
    }
}

TEST_F(ClockTest, BerserkStartsFromTheAdjustedDamageAndWeaknessFloorsIt) {
    // Damage 27, adjusted 30; dice of one half deal the whole part of half.
    struct Case {
        bool berserk, weak;
        Int32 lost;
    } cases[] = {{false, false, 13}, {true, false, 30}, {false, true, 6}, {true, true, 15}};
    // Plain loses 13, the whole part of 27 halved. Berserk loses the adjusted 30 in full. Weakness
    // of 50 brings these to 6 and 15 and adds its line.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "berserk " << c.berserk << " weak " << c.weak);
        auto rat = Fight_A_Rat(0.5f);
        player->Bonuses()->SetDamage(3);
        player->SetMantra4(10);
        if (c.berserk) Switch_On(3);
        if (c.weak) {
            player->SetWeak_Time(2);
            player->SetWeak_Amount(50);
        }
        const auto lines = Tick();
        EXPECT_EQ(1000 - rat->Hitpoints(), c.lost);
        EXPECT_EQ(Has(lines, QStringLiteral("You cannot strike with much force in your weakened condition.")), c.weak);
    }
}

TEST_F(ClockTest, ACriticalStrikeDealsTheDamageItReports) {
    // A roll of 501: critical from 251 points of the skill on.
    struct Case {
        Int16 skill;
        Int32 lost;
        const char* line;
        Int32 guild;
    } cases[] = {{250, 13, "You hit lightly the Rat.", 0}, {251, 26, "You hit the Rat very hard.", 62}};
    // At skill 251 the blow deals 26, twice the 13 lost at 250. It is reported as "very hard",
    // prints the critical line and earns 62 guild experience. At 250 none of this happens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        auto rat = Fight_A_Rat(0.5f);
        player->SetCriticalStrike(c.skill);
        const auto lines = Tick();
        EXPECT_EQ(1000 - rat->Hitpoints(), c.lost);
        EXPECT_TRUE(Has(lines, QString::fromLatin1(c.line)));
        EXPECT_EQ(Has(lines, QStringLiteral("You land a Critical Blow!")), c.guild != 0);
        EXPECT_EQ(player->GuildExp(), c.guild);
    }
}

TEST_F(ClockTest, ACriticalStrikeKillsOnceWhicheverHalfKills) {
    // At 20 hit points the first half of 13 leaves 7, and the second half finishes the rat. At 13
    // the first half already kills it.
    for (Int32 hp : {20, 13}) {  // the second half kills; the first half already killed
        SCOPED_TRACE(hp);
        auto rat = Fight_A_Rat(0.5f, hp);
        player->SetCriticalStrike(300);
        const auto lines = Tick();
        // Either way there is one slain line and one kill, room 1 is empty, and the target is
        // reset to -1.
        EXPECT_EQ(Count(lines, QStringLiteral("You have slain a Rat")), 1);
        EXPECT_EQ(player->Kills(), 1);
        EXPECT_EQ(Room(1)->MonsterCount(), 0);
        EXPECT_EQ(player->Monster()->MonsterNum(), -1);
    }
}

TEST_F(ClockTest, MissLinesFollowTheFilterButThePracticeTargetAlwaysAnswers) {
    struct Case {
        Int32 monsterClass;
        Int16 filter;
        const char* line;  // nullptr: nothing printed
    } cases[] = {
        {0, num::False, "You hit the Rat but do no damage."},
        {0, num::True, nullptr},
        {100046, num::True, "Billy Bob screams, 'OUCH! You hit me for 0!"},
    };
    // Filter off: the zero-damage line shows, and the separator is the last line logged. Filter
    // on: no line names the Rat at all. Monster class 100046 answers with its own line despite the
    // filter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monsterClass);
        Fight_A_Rat(0.99f)->SetMonsterClass(c.monsterClass);
        player->SetDrunk(200);  // an attack rating far below 0 never lands
        Filter_PlayerMiss = c.filter;
        const auto lines = Tick();
        if (c.line) {
            EXPECT_TRUE(Has(lines, QString::fromLatin1(c.line)));
            EXPECT_EQ(core->LogLines().back().text, kUnderscores);
        } else {
            EXPECT_EQ(Count(lines, QStringLiteral("Rat")), 0);
        }
    }
}

TEST_F(ClockTest, AKillEndsTheRoundsAtOnce) {
    auto rat = Foe(QStringLiteral("Rat"), 10);
    LoadWith({rat});
    player->SetMonster(rat);
    player->Bonuses()->SetAttackSpeed(3);
    const auto lines = Tick();
    // An AttackSpeed bonus of 3 would give several blows, but the rat has 10 hit points. Only one
    // blow line appears, so the rounds stop at the kill.
    EXPECT_EQ(Count(lines, QStringLiteral(" the Rat")), 1);
    EXPECT_TRUE(Has(lines, QStringLiteral("You have slain a Rat")));
    // Below 0 hit points the target shows as none.
    EXPECT_EQ(core->Controls().Caption(QStringLiteral("lblAttacking")), QStringLiteral("Attacking: None"));
}

// --- the monsters' rounds ----------------------------------------------------------------

TEST_F(ClockTest, AHatingMonsterBecomesTheTargetAndDodgeSkipsTheParryRoll) {
    struct Case {
        Int16 dodge, parry;
        int drawsPerBlow;
        const char* line;
    } cases[] = {{1001, 1001, 1, "You dodge the attack!"}, {0, 1001, 2, "You parry with your weapon."}};
    // Each tick draws once for sobering, then, for each of the rat's two blows, once when the
    // dodge succeeds or twice when a parry roll follows a failed dodge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Restart();
        auto rat = Foe(QStringLiteral("Rat"));
        rat->SetAttack_Speed(2);
        LoadWith({rat});
        rat->Add_HateList(player);
        player->SetDodge(c.dodge);
        player->SetParry(c.parry);
        const int before = dice.draws;
        const auto lines = Tick();
        EXPECT_EQ(dice.draws - before, 1 + 2 * c.drawsPerBlow);
        EXPECT_EQ(Count(lines, QString::fromLatin1(c.line)), 2);
        // The 0-damage line still shows, unless filtered.
        EXPECT_EQ(Count(lines, QStringLiteral("Rat hits you but does no damage.")), 2);
        // Being attacked makes the hating rat the character's target. Each avoided blow pays 250
        // guild experience, 500 over the two.
        EXPECT_EQ(player->Monster().get(), rat.get());
        EXPECT_EQ(player->GuildExp(), 2 * 250);
        EXPECT_TRUE(Has(lines, kUnderscores));
    }
}

TEST_F(ClockTest, TheMonsterMissFilterHidesOnlyBlowsOfNothing) {
    // With steady dice of one half, the rat's blow does no damage and all its lines are hidden.
    // The bat, at attack 1000 and damage 10, still shows as a scrape, so the filter hides only
    // blows of nothing.
    dice.steady = 0.5f;
    auto rat = Foe(QStringLiteral("Rat"));
    auto bat = Foe(QStringLiteral("Bat"));
    bat->SetAttack(1000);
    bat->SetDamage(10);
    for (const auto& m : {rat, bat}) m->SetAttack_Speed(1);
    LoadWith({rat, bat});
    rat->Add_HateList(player);
    bat->Add_HateList(player);
    Filter_MonsterMiss = num::True;
    const auto lines = Tick();
    EXPECT_EQ(Count(lines, QStringLiteral("Rat")), 0);
    EXPECT_TRUE(Has(lines, QStringLiteral("Bat scrapes you.")));
}

TEST_F(ClockTest, TheDefenseMantraActsOnceForTwoMonstersAndRaisesArmourForBoth) {
    // Off, both monsters scrape. On, both blows become no-damage hits, so the raised armour covers
    // each monster, while the mantra's line and its charge come once per tick.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        Restart();
        dice.steady = 0.3f;  // a roll of 31: hits against armour 1 (50), not against 2 (25)
        auto rat = Foe(QStringLiteral("Rat")), bat = Foe(QStringLiteral("Bat"));
        for (const auto& m : {rat, bat}) {
            m->SetAttack(1);
            m->SetDamage(10);
            m->SetAttack_Speed(1);
        }
        LoadWith({rat, bat});
        rat->Add_HateList(player);
        bat->Add_HateList(player);
        player->SetMantra3(10);
        if (on) Switch_On(2);
        const auto lines = Tick();
        EXPECT_EQ(Count(lines, QStringLiteral("***You feel quick and nimble***")), on ? 1 : 0);
        EXPECT_EQ(Count(lines, QStringLiteral("hits you but does no damage.")), on ? 2 : 0);
        EXPECT_EQ(Count(lines, QStringLiteral("scrapes you.")), on ? 0 : 2);
        // One charge: the mantra's 200 and the tick's regeneration of 6.
        EXPECT_EQ(player->Mana(), on ? 280 - 206 : 280);
    }
}

TEST_F(ClockTest, TheAbsorbShieldHoldsThenShattersOnce) {
    // Of the rat's four blows, two are held, one shatters the shield and one lands as a scrape.
    // Damage_Absorb ends at 0.
    dice.steady = 0.5f;
    auto rat = Foe(QStringLiteral("Rat"));
    rat->SetAttack(1000);
    rat->SetDamage(10);
    rat->SetAttack_Speed(4);
    LoadWith({rat});
    rat->Add_HateList(player);
    player->SetDamage_Absorb(12);
    const auto lines = Tick();
    EXPECT_EQ(Count(lines, QStringLiteral("The protective shield holds as Rat tried to break through.")), 2);
    EXPECT_EQ(Count(lines, QStringLiteral("The shield shatters as Rat smashes through!")), 1);
    EXPECT_EQ(Count(lines, QStringLiteral("Rat scrapes you.")), 1);
    EXPECT_EQ(player->Damage_Absorb(), 0);
}

TEST_F(ClockTest, TheDamageShieldLeavesOneHitPointOrKillsTheBoundTarget) {
    struct Case {
        Int16 amount;
        bool bound;
        bool dies;
    } cases[] = {{50, true, false}, {30, true, true}, {30, false, false}};
    // The rat has 30 hit points. Amount 50 on the bound rat, and amount 30 on a rat that is not
    // the target, both leave it at exactly 1. Amount 30 on the bound rat kills it and empties room
    // 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << (c.bound ? " bound" : " not bound"));
        Restart();
        dice.steady = 0.5f;
        auto rat = Foe(QStringLiteral("Rat"), 30);
        rat->SetAttack(1000);
        rat->SetDamage(10);
        rat->SetAttack_Speed(1);
        LoadWith({rat});
        rat->Add_HateList(player);
        if (c.bound) player->SetMonster(rat);
        player->SetStun(5);  // no blows of its own
        player->SetDamage_Shield_Length(3);
        player->SetDamage_Shield_Amount(c.amount);
        const auto lines = Tick();
        EXPECT_TRUE(Has(lines, QStringLiteral("Rat hurts itself on your protections.")));
        EXPECT_EQ(Has(lines, QStringLiteral("You have slain a Rat")), c.dies);
        if (!c.dies) {
            EXPECT_EQ(rat->Hitpoints(), 1);
        }
        EXPECT_EQ(Room(1)->MonsterCount(), c.dies ? 0 : 1);
    }
}

TEST_F(ClockTest, MonsterStunSlowHasteAndTheirFadingLines) {
    auto rat = Foe(QStringLiteral("Rat")), bat = Foe(QStringLiteral("Bat")), owl = Foe(QStringLiteral("Owl"));
    rat->SetStun(2);
    bat->SetSlow(1);
    bat->SetAttack_Speed(3);
    owl->SetAttack_Speed(1);
    owl->SetHaste_Time(1);
    owl->SetHaste_Amount(2);
    owl->SetDamage_Shield_Length(1);
    owl->SetDamage_Shield_Amount(9);
    LoadWith({rat, bat, owl});
    for (const auto& m : {rat, bat, owl}) m->Add_HateList(player);
    // First tick: the rat, stunned for 2, does not strike. The bat, slowed for 1 at speed 3, hits
    // once. The owl, at speed 1 with haste 2, hits three times, and its haste and shield, each
    // lasting 1, fade with their amounts reset to 0.
    auto lines = Tick();
    EXPECT_TRUE(Has(lines, QStringLiteral("Rat is too stunned to attack!")));
    EXPECT_TRUE(Has(lines, QStringLiteral("Bat moves slowly.")));
    EXPECT_EQ(Count(lines, QStringLiteral("Bat hits you")), 1);
    EXPECT_TRUE(Has(lines, QStringLiteral("The Owl is blindingly fast!")));
    EXPECT_EQ(Count(lines, QStringLiteral("Owl hits you")), 3);
    EXPECT_TRUE(Has(lines, QStringLiteral("The Owl's offensive shield fades.")));
    EXPECT_TRUE(Has(lines, QStringLiteral("The Owl begins to slow to a normal speed.")));
    EXPECT_EQ(owl->Haste_Amount(), 0);
    EXPECT_EQ(owl->Damage_Shield_Amount(), 0);
    // Second tick: the rat's recovery line appears, but it still does not hit. The bat, no longer
    // slow, hits three times.
    lines = Tick();
    EXPECT_TRUE(Has(lines, QStringLiteral("Rat begins to recover from the stun.")));
    EXPECT_EQ(Count(lines, QStringLiteral("Rat hits you")), 0);
    EXPECT_EQ(Count(lines, QStringLiteral("Bat hits you")), 3);
}

TEST_F(ClockTest, AnAggressiveMonsterJoinsOnlyAFightInProgressAndStrikesNextTick) {
    auto rat = Foe(QStringLiteral("Rat")), wolf = Foe(QStringLiteral("Wolf"));
    wolf->SetAggro(2);
    wolf->SetAttack_Speed(1);
    LoadWith({rat, wolf});
    // With no target, the wolf's lookup returns an entry numbered -1.
    Tick();  // no target: the wolf keeps to itself
    EXPECT_EQ(wolf->Find_HateList(player->PlayerNum())->PlayerNum(), -1);
    player->SetMonster(rat);
    // Once the character fights the rat, the wolf, with Aggro 2, joins the hate list but stays
    // silent this tick and strikes on the next.
    auto lines = Tick();
    EXPECT_EQ(wolf->Find_HateList(player->PlayerNum())->PlayerNum(), player->PlayerNum());
    EXPECT_EQ(Count(lines, QStringLiteral("Wolf")), 0);
    lines = Tick();
    EXPECT_EQ(Count(lines, QStringLiteral("Wolf hits you")), 1);
}

TEST_F(ClockTest, ADeathInTheMonstersRoundsGoesOnWithTheVillagesMonsters) {
    auto rat = Foe(QStringLiteral("Rat")), bat = Foe(QStringLiteral("Bat"));
    rat->SetAttack(1000);
    rat->SetDamage(1000);
    rat->SetAttack_Speed(1);
    bat->SetAttack_Speed(1);
    populate = [&] {
        for (const auto& m : {rat, bat}) advtest::Place(Room(2), m);
    };
    Load(2);
    core->cmdExits_Click(0);  // North, into their room
    ASSERT_EQ(player->Room()->RoomNum(), 2);
    rat->Add_HateList(player);
    bat->Add_HateList(player);
    // The rat kills with its first blow. The character is moved to room 1 with full AdjHPMax and
    // no target, and the separator is the last line.
    const auto lines = Tick();
    ASSERT_TRUE(Has(lines, QStringLiteral("**YOU HAVE DIED!**")));
    EXPECT_EQ(player->Room()->RoomNum(), 1);
    // The fatal blow's own line comes after the death; the bat, second in
    // the room of death, is not in the village and does not strike.
    EXPECT_EQ(Count(lines, QStringLiteral("Rat ")), 1);
    EXPECT_EQ(lines.back(), kUnderscores);
    EXPECT_EQ(Count(lines, QStringLiteral("Bat")), 0);
    EXPECT_EQ(player->Hitpoints(), player->AdjHPMax());
    EXPECT_EQ(player->Monster()->MonsterNum(), -1);
}

// A room's monsters are counted in 16 bits: in a room of as many as that
// holds, moving in and the monsters' rounds reach every one, the last too.
TEST_F(ClockTest, InARoomOfTheMostMonstersItsCountHoldsTheLastOneFightsToo) {
    // Room 2 receives 32766 sheep and then the wolf, 32767 monsters in all, the largest Int16.
    std::shared_ptr<clsMonster> wolf;
    populate = [&] {
        for (int i = 1; i < std::numeric_limits<Int16>::max(); ++i)
            advtest::Place(Room(2), advtest::Monster(QStringLiteral("Sheep")));
        wolf = advtest::Monster(QStringLiteral("Wolf"), 1, 1);
        advtest::Place(Room(2), wolf);
    };
    Load(2);
    core->cmdExits_Click(0);
    ASSERT_EQ(player->Room(), Room(2));
    ASSERT_EQ(Room(2)->MonsterCount(), std::numeric_limits<Int16>::max());
    // Right after entering, the wolf, placed last, has player 1 on its hate list, and the room's
    // name list ends with it. After one tick it has become the target.
    EXPECT_EQ(wolf->Find_HateList(1)->PlayerNum(), 1);
    EXPECT_TRUE(core->Get_Room_Monster_Names(Room(2)).endsWith(QStringLiteral(", Wolf")));
    Tick();
    EXPECT_EQ(player->Monster(), wolf);
}

// --- regeneration and mantra upkeep ------------------------------------------------------

TEST_F(ClockTest, RegenerationIsDoubledInTheTempleAndDrunkennessAdds) {
    struct Case {
        Int16 location;
        Int32 drunk;
        Int16 hpGain, manaGain;
    } cases[] = {{0, 0, 3, 6}, {2, 0, 6, 12}, {0, 7, 6, 9}, {2, 7, 9, 15}};
    // Base regeneration is 3 hit points and 6 mana. The temple, at Location 2, doubles this to 6
    // and 12. Drunkenness of 7 then adds 3 to each: 6 and 9 outside, 9 and 15 in the temple.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "location " << c.location << " drunk " << c.drunk);
        Restart();
        LoadWith({});
        Location = c.location;
        player->SetDrunk(c.drunk);
        player->SetHitpoints(100);
        player->SetMana(100);
        const auto lines = Tick();
        EXPECT_EQ(player->Hitpoints(), 100 + c.hpGain);
        EXPECT_EQ(player->Mana(), 100 + c.manaGain);
        EXPECT_EQ(Has(lines, QStringLiteral("***The Temple refreshes your soul***")), c.location == 2);
        EXPECT_EQ(core->Controls().Text(QStringLiteral("txtHitpoints(1)")), QString::number(100 + c.hpGain));
    }
}

TEST_F(ClockTest, AGnomeGainsSpellEnergyEveryTickAlsoAtFullMana) {
    player->SetRace(4);
    player->SetLevel(15);
    player->Refresh_Stats();
    // Mana starts full, which shows the spell energy gain does not depend on room left in mana.
    player->SetMana(player->AdjManaMax());
    player->SetSpell_Energy(10);
    LoadWith({});
    Tick();
    EXPECT_EQ(player->Spell_Energy(), 13);  // the whole part of 2.25, plus 1
    EXPECT_EQ(player->Mana(), player->AdjManaMax());
}

TEST_F(ClockTest, SoberingTakesTheLevelOffInFiveTicksOfAHundred) {
    LoadWith({});
    player->SetDrunk(12);
    dice.queue = {0.04f, 0.1f};  // roll 5 sobers; the line of roll 1
    auto lines = Tick();
    EXPECT_EQ(player->Drunk(), 7);
    EXPECT_TRUE(Has(lines, QStringLiteral("Your head clears a little.")));
    // Indexes the first line this tick wrote: the sobering line's colour is 0xFFFF.
    EXPECT_EQ(core->LogLines()[core->LogLines().size() - lines.size()].color, 0xFFFF);
    player->SetDrunk(4);
    dice.queue = {0.0f};
    lines = Tick();
    // From 4, a draw of 0.0 drops the level to 0, not below, with its line.
    EXPECT_EQ(player->Drunk(), 0);
    EXPECT_TRUE(Has(lines, QStringLiteral("You don't feel drunk anymore.")));
    player->SetDrunk(4);
    dice.queue = {0.05f};  // roll 6: nothing
    Tick();
    EXPECT_EQ(player->Drunk(), 4);
}

TEST_F(ClockTest, TheHealingMantraHealsBelowTheMaximumAndCostsItsPower) {
    LoadWith({});
    Switch_On(0);  // Mantra1 is 1: heals 3 x 4, costs the whole part of 0.95 x 12
    Tick();
    // Mana stays 280 because at full hit points the mantra neither heals nor charges.
    EXPECT_EQ(player->Mana(), 280);  // full hit points: no heal, no cost
    player->SetHitpoints(200);
    const auto lines = Tick();
    // 200 plus the heal of 12 plus 3 regenerated gives 215. Mana falls by the cost of 11 and by
    // the 6 the tick regenerated, which upkeep pays back, and 20 guild experience is earned.
    EXPECT_EQ(player->Hitpoints(), 215);
    EXPECT_TRUE(Has(lines, QStringLiteral("***You feel the soothing calm of the Mantra of Healing***")));
    EXPECT_EQ(player->Mana(), 280 - (11 + 6));
    EXPECT_EQ(player->GuildExp(), 20);
    player->SetHitpoints(270);
    Tick();
    // From 270, regeneration and the heal stop at 275 rather than 285.
    EXPECT_EQ(player->Hitpoints(), 275);
}

TEST_F(ClockTest, UpkeepPaysBackTheRegenerationAndEarnsGuildExperienceExceptAtPractice) {
    // The first tick has no target, so the attack mantra does not act and mana stays 280. With the
    // rat as target, mana falls by 26, and guild experience of 31 is earned except against monster
    // class 100046.
    for (Int32 monsterClass : {0, 100046}) {
        SCOPED_TRACE(monsterClass);
        Restart();
        auto rat = Foe(QStringLiteral("Rat"), 100000);
        rat->SetMonsterClass(monsterClass);
        LoadWith({rat});
        player->SetMantra2(1);
        Switch_On(1);
        Tick();  // no target yet: the attack mantra does not act
        EXPECT_EQ(player->Mana(), 280);
        player->SetMonster(rat);
        const auto lines = Tick();
        EXPECT_TRUE(Has(lines, QStringLiteral("***You strike with the Mantra of Attack***")));
        EXPECT_EQ(player->Mana(), 280 - 26);
        EXPECT_EQ(player->GuildExp(), monsterClass == 0 ? 31 : 0);
    }
}

TEST_F(ClockTest, RunningOutOfManaStopsEveryMantraWithOneLine) {
    auto rat = Foe(QStringLiteral("Rat"), 100000);
    LoadWith({rat});
    player->SetMonster(rat);
    player->SetMantra2(1);
    player->SetMantra5(4);
    Switch_On(1);
    Switch_On(4);
    player->SetMana(20);  // 26 after regeneration; the two mantras cost 29 and pay back 6
    const auto lines = Tick();
    EXPECT_EQ(player->Mana(), 0);
    EXPECT_EQ(Count(lines, QStringLiteral("****You cannot maintain the MANTRA****")), 1);
    // mantraClicks rises once for each of the two mantras that were on. The state flags and both
    // controls go back to off, grey 0xC0C0C0.
    EXPECT_EQ(mantraClicks, 2);
    EXPECT_FALSE(core->AttackOn);
    EXPECT_EQ(core->SpeedOn, 0);
    EXPECT_EQ(core->Count_Active_Mantras(), 0);
    EXPECT_EQ(core->Controls().BackColor(QStringLiteral("cmdMantra(9)")), 0xC0C0C0);
    EXPECT_EQ(core->Controls().BackColor(QStringLiteral("llblMantra(1)")), 0xC0C0C0);
}

// The strength aura of 4 ends and takes back exactly 4, whatever the bonus is now: 1 minus 4 is
// -3. The dexterity aura at 2 only counts down to 1.
TEST_F(ClockTest, TimedEffectsFadeAndAnAuraGivesBackWhatItLent) {
    LoadWith({});
    player->SetDamage_Shield_Length(1);
    player->SetDamage_Shield_Amount(5);
    player->SetHaste_Time(1);
    player->SetHaste_Amount(2);
    player->SetStr_Aura_Time(1);
    player->SetStr_Aura_Amount(4);
    player->Bonuses()->SetStr(1);  // changed since the aura began
    player->SetDex_Aura_Time(2);
    player->SetDex_Aura_Amount(3);
    const auto lines = Tick();
    EXPECT_TRUE(Has(lines, QStringLiteral("Your offensive shield fades.")));
    EXPECT_TRUE(Has(lines, QStringLiteral("Your burst of quickness comes to an end.")));
    EXPECT_TRUE(Has(lines, QStringLiteral("Your Burst of Strength fades.")));
    EXPECT_FALSE(Has(lines, QStringLiteral("Your Burst of Dexterity fades.")));
    EXPECT_EQ(player->Bonuses()->Str(), -3);
    EXPECT_EQ(player->Str_Aura_Amount(), 0);
    EXPECT_EQ(player->Dex_Aura_Time(), 1);
    EXPECT_EQ(player->Damage_Shield_Amount(), 0);
}

// Taking 1 from -32768 would leave the Int16 range. The tick ends with the overflow line, and the
// aura's time, amount and the bonus all stay as they were, with no fade line.
TEST_F(ClockTest, AnAuraWhoseReturnOverflowsKeepsRunningAsItWas) {
    LoadWith({});
    player->SetStr_Aura_Time(1);
    player->SetStr_Aura_Amount(1);
    player->Bonuses()->SetStr(-32768);
    const auto lines = Tick();
    EXPECT_EQ(lines.back(), QStringLiteral("Error 6: Overflow"));
    EXPECT_FALSE(Has(lines, QStringLiteral("Your Burst of Strength fades.")));
    EXPECT_EQ(player->Str_Aura_Time(), 1);
    EXPECT_EQ(player->Str_Aura_Amount(), 1);
    EXPECT_EQ(player->Bonuses()->Str(), -32768);
}

// --- flight ----------------------------------------------------------------------------

TEST_F(ClockTest, FlightBelowTheWimpyShareRunsOrPanicsButNeverGoesWest) {
    struct Case {
        float dice;
        Int16 hitpoints;
        const char* line;  // nullptr: no flight
        Int32 room;
    } cases[] = {
        {0.99f, 137, "Your legs carry you out of battle.", 4},  // South, which the village has
        {0.5f, 137, "In panic and confusion you try to run East and go nowhere!!!", 1},
        {0.99f, 138, nullptr, 1},  // 137.5 is not above 138
    };
    // The character starts 3 below the row's figure. With 137 against a wimpy share of 137.5, the
    // character flees; with 138 it stays in room 1. A draw of 0.99 runs out through an exit the
    // village has, into room 4; 0.5 gives the panic line and no move.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hitpoints);
        Restart();
        dice.steady = c.dice;
        auto rat = Foe(QStringLiteral("Rat"));
        LoadWith({rat});
        rat->Add_HateList(player);
        core->Controls().SetText(QStringLiteral("txtWimpy"), QStringLiteral("50"));
        player->SetHitpoints(c.hitpoints - 3);  // the tick regenerates 3 before the flight test
        const auto lines = Tick();
        if (c.line) {
            EXPECT_TRUE(Has(lines, QString::fromLatin1(c.line)));
        }
        EXPECT_EQ(Count(lines, QStringLiteral("out of battle")) + Count(lines, QStringLiteral("In panic")), c.line ? 1 : 0);
        EXPECT_EQ(player->Room()->RoomNum(), c.room);
    }
}

// --- ends and errors -----------------------------------------------------------------------

namespace {
// Records the view calls as words, so the hardcore test can compare the whole sequence in order.
struct RecordingView : IAdventureView {
    std::vector<QString> calls;
    void HideWindow() override { calls.push_back(QStringLiteral("hide")); }
    void ShowDeathScreen() override { calls.push_back(QStringLiteral("death screen")); }
    void UnloadWindow() override { calls.push_back(QStringLiteral("unload")); }
};
}  // namespace

// The rat kills with the first of its three blows. That tick sets HardcoreDeath, prints no further
// rat line and no separator, and calls nothing on the view.
TEST_F(ClockTest, AfterAHardcoreDeathTheNextTickEndsTheAdventureAndDoesNothingElse) {
    auto rat = Foe(QStringLiteral("Rat"));
    rat->SetAttack(1000);
    rat->SetDamage(1000);
    rat->SetAttack_Speed(3);
    LoadWith({rat});
    rat->Add_HateList(player);
    player->SetHardcore(-1);
    RecordingView view;
    core->SetView(&view);
    std::vector<QString> menu;
    core->ShowMainMenu = [&] { menu.push_back(QStringLiteral("menu")); };
    core->UnloadMenuCharacter = [&] { menu.push_back(QStringLiteral("unload character")); };

    auto lines = Tick();  // the first blow kills; the tick ends at once
    EXPECT_EQ(core->HardcoreDeath, -1);
    EXPECT_EQ(Count(lines, QStringLiteral("Rat ")), 0);  // no hit line after the fatal blow
    EXPECT_FALSE(Has(lines, kUnderscores));
    EXPECT_TRUE(view.calls.empty());

    // The ending tick leaves TickCount as it was and logs nothing. It hides the window, shows the
    // death screen, unloads, shows the main menu and unloads the character, in that order, and the
    // core reports not loaded.
    const Int32 ticks = core->TickCount;
    lines = Tick();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(core->TickCount, ticks);
    EXPECT_EQ(view.calls, (std::vector<QString>{"hide", "death screen", "unload"}));
    EXPECT_EQ(menu, (std::vector<QString>{"menu", "unload character"}));
    EXPECT_FALSE(core->Loaded());
    // The view is detached before the local RecordingView goes out of scope.
    core->SetView(nullptr);
}

TEST_F(ClockTest, AnOverflowInATickIsOneRedLineAndTheNextTickRunsNormally) {
    auto rat = Foe(QStringLiteral("Rat"));
    LoadWith({rat});
    player->SetMonster(rat);
    player->SetMantra4(20000);  // berserk damage beyond 16 bits
    Switch_On(3);
    player->SetHitpoints(200);
    auto lines = Tick();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), QStringLiteral("Error 6: Overflow"));
    // One error line, in colour 0xFF, closes the tick. The rat is unharmed.
    EXPECT_EQ(core->LogLines().back().color, 0xFF);
    EXPECT_EQ(Count(lines, QStringLiteral("Error")), 1);
    EXPECT_EQ(rat->Hitpoints(), 1000);
    EXPECT_EQ(player->Mana(), 280);  // no upkeep charged
    EXPECT_EQ(player->Hitpoints(), 203);  // regeneration, a step before, stands
    // With berserk off, the overflowing damage is gone: the next tick runs with no error and hurts
    // the rat.
    core->BerserkOn = false;
    lines = Tick();
    EXPECT_EQ(Count(lines, QStringLiteral("Error")), 0);
    EXPECT_LT(rat->Hitpoints(), 1000);
}
