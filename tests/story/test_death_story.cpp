// The stories of dying creatures: boss stories that open the next dungeon,
// flavour lines, and the deaths that start the story events.
#include "story_fixture.h"

#include "model/exit.h"
#include "model/globals.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"

namespace {

// One row of the death table. It gives the dying class, the current dungeon, the hero's DUNGEON
// before the death, and the event state and step already running. It then gives the start of the
// expected line, the expected DUNGEON, state, step and event room afterwards.
struct DeathCase {
    const char* name;
    Int32 monsterClass;
    Int32 dungeon;
    Int16 dungeonBefore;
    Int16 runningState, runningStep;
    const char* lineBegins;  // nullptr: no line
    Int16 dungeonAfter;
    Int16 stateAfter, stepAfter;
    Int32 roomAfter;
};
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class DeathStory : public StoryTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathStory, TheClassDecidesTheLineTheUnlockAndTheEvent) {
    const DeathCase& c = GetParam();
    CurrentDungeon = c.dungeon;
    hero->SetDUNGEON(c.dungeonBefore);
    // The hero stands in room 3 while the event room starts at 1. An expected room of 3 therefore
    // shows that the death moved the event room to the hero, and an expected room of 1 shows that
    // it left the room alone.
    Hero_To(3);
    host.state = c.runningState;
    host.step = c.runningStep;
    host.room = 1;
    // Only the class is set, so the class alone decides the line, the unlock and the event.
    clsMonster dying;
    dying.SetMonsterClass(c.monsterClass);
    story::Monster_Death_Story(host, dying);
    if (c.lineBegins) {
        ASSERT_EQ(host.log.size(), 1u);
        EXPECT_TRUE(host.log[0].text.startsWith(QString::fromUtf8(c.lineBegins))) << host.log[0].text.toStdString();
        // Every death line is shown in white.
        EXPECT_EQ(host.log[0].color, story::White);
    } else {
        EXPECT_TRUE(host.log.empty());
    }
    EXPECT_EQ(hero->DUNGEON(), c.dungeonAfter);
    EXPECT_EQ(host.state, c.stateAfter);
    EXPECT_EQ(host.step, c.stepAfter);
    EXPECT_EQ(host.room, c.roomAfter);
}

// For example, the third boss killed in dungeon 3 raises DUNGEON from 3 to 4. A boss replayed in
// dungeon 2 by a hero at 6 keeps 6, and dungeon 10 stays 10. The worm sets state 91 but keeps the
// running step, 14 in its second row. Classes that print nothing still set events 102 to 114, and
// class 0 leaves state 11 step 4 as it was.
INSTANTIATE_TEST_SUITE_P(
    Classes, DeathStory,
    ::testing::Values(
        DeathCase{"FirstKillOfTheThirdBoss", 999993, 3, 3, 0, 0,
                  "Trezam tumbles to the ground, causing tremors all around you.", 4, 0, 0, 1},
        DeathCase{"BossReplayedBelowTheHighestDungeon", 999992, 2, 6, 0, 0, "Zealm shatters into many shards.", 6, 0,
                  0, 1},
        DeathCase{"BossReplayedAfterTheBook", 999994, 4, 9, 0, 0,
                  "You lay a final blow to Druzen, throwing him to the ground.", 9, 0, 0, 1},
        DeathCase{"BuiltBossOfDungeonSeven", 999997, 7, 7, 0, 0,
                  "'IMPOSSIBLE!', screams Talmok as you lay your blade into his flesh.", 8, 0, 0, 1},
        DeathCase{"ABossNeverOpensBeyondTheLastDungeon", 999991, 10, 10, 0, 0,
                  "As you slay Ki'zockta, fire begins to pour from his eyes.", 10, 0, 0, 1},
        DeathCase{"TheWormInDungeonNine", 999998, 9, 9, 0, 0,
                  "'Your final blow disipates the worm into many fragments.", 10, 91, 0, 3},
        DeathCase{"TheWormKeepsTheStepOfTheEventItReplaces", 999998, 9, 10, 82, 14,
                  "'Your final blow disipates the worm into many fragments.", 10, 91, 14, 3},
        DeathCase{"BaalZokEndsTheChainWhateverRuns", 999999, 10, 10, 113, 20, nullptr, 10, 114, 0, 1},
        DeathCase{"KiZoktaStartsTheSecondEvent", 100049, 10, 10, 0, 0, nullptr, 10, 102, 0, 1},
        DeathCase{"TheDragonStartsTheThird", 100066, 10, 10, 0, 0, nullptr, 10, 103, 0, 1},
        DeathCase{"TheCyclopsStartsTheFourth", 100067, 10, 10, 0, 0, nullptr, 10, 104, 0, 1},
        DeathCase{"TalmokBringsBaalZok", 100071, 10, 10, 0, 0, nullptr, 10, 111, 0, 1},
        DeathCase{"TheWomanWarrior", 100043, 2, 2, 0, 0,
                  "Her blows are hard and fast and brutal, you appreciate the training", 2, 0, 0, 1},
        DeathCase{"TheAmbassador", 100044, 2, 2, 0, 0, "The ambassador proves no match as he rolls to the floor too fat to",
                  2, 0, 0, 1},
        DeathCase{"TheMolemanKing", 100057, 8, 8, 82, 12,
                  "The ambassador proves no match as he rolls to the floor too fat to", 8, 82, 12, 1},
        DeathCase{"Death", 100086, 9, 9, 0, 0, "A vision of Death appears and says, 'Well done mortal, you have been",
                  9, 0, 0, 1},
        DeathCase{"ARandomMonster", 0, 3, 3, 11, 4, nullptr, 3, 11, 4, 1},
        DeathCase{"AnUnlistedNamedCharacter", 100050, 8, 8, 0, 0, nullptr, 8, 0, 0, 1}),
    [](const ::testing::TestParamInfo<DeathCase>& i) { return std::string(i.param.name); });

TEST_F(StoryTest, BillyBobAndTheAmbassadorsShareNothingButTheirExactLines) {
    clsMonster billy, ambassador, king;
    billy.SetMonsterClass(100046);
    ambassador.SetMonsterClass(100044);
    king.SetMonsterClass(100057);
    story::Monster_Death_Story(host, billy);
    story::Monster_Death_Story(host, ambassador);
    story::Monster_Death_Story(host, king);
    ASSERT_EQ(host.log.size(), 3u);
    EXPECT_EQ(host.log[0].text, "Billy Bob screams, 'Not so hard! You're really going to kill me!' as your blade "
                                "impales him for the last time.");
    // Only Billy Bob's line is checked word for word. The ambassador and the moleman king are
    // expected to print the same text as each other.
    EXPECT_EQ(host.log[2].text, host.log[1].text);
}

TEST_F(StoryTest, TheWormKilledDuringTheReturnFromDeathGivesTheButtonsBack) {
    CurrentDungeon = 9;
    Room(1)->Exits()->Add(QStringLiteral("South"), Room(2));
    // State 999 with step 7 stands for the return from death that the worm's death replaces with
    // state 91.
    host.state = 999;
    host.step = 7;
    clsMonster worm;
    worm.SetMonsterClass(999998);
    story::Monster_Death_Story(host, worm);
    EXPECT_EQ(host.state, 91);
    // Room 1, where SetUp placed the hero, has the one South exit added above, so exactly one exit
    // caption is expected, next to five enable switches.
    EXPECT_EQ(host.captions, (std::map<QString, QString>{{"cmdExits(2)", "South"}}));
    EXPECT_EQ(host.enabled.size(), 5u);
}

}  // namespace
