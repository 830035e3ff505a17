// The sequencer: on which tick each step acts, room-bound lines, the state
// it leaves, events that never end, replacement, the death sequences'
// buttons, and creatures or items the store cannot make.
#include "story_fixture.h"

#include "model/exit.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"

using story::Run_Story_Event;
using story::Set_Story_Event;

namespace {

struct TimingCase {
    const char* name;
    Int16 event;
    Int32 eventRoom;
    Int32 heroRoom;
    int ticks;
    std::vector<int> lineTicks;
    Int16 stateAfter;
    Int16 stepAfter;
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class Timing : public StoryTest, public ::testing::WithParamInterface<TimingCase> {};

// The event is started by writing the host's fields directly, not through Set_Story_Event, so it
// runs from whatever step the fixture's host starts with and no button handling is involved.
TEST_P(Timing, StepsActOnTheirTicksAndTheStateEndsAsTheTableSays) {
    const TimingCase& c = GetParam();
    host.state = c.event;
    host.room = c.eventRoom;
    Hero_To(c.heroRoom);
    EXPECT_EQ(Ticks_With_Lines(c.ticks), c.lineTicks);
    EXPECT_EQ(host.state, c.stateAfter);
    EXPECT_EQ(host.step, c.stepAfter);
    // Running an event never moves it: the room it was bound to is still its room after every row,
    // finished or not.
    EXPECT_EQ(host.room, c.eventRoom);
}

// A row reads as event, event room, hero room, ticks, line ticks, state and step after. For
// example, the oak in room 2 with the hero in room 1 shows only its tick-12 line, because that
// drop line is logged wherever the hero stands. The documents away from the hero lose only their
// tick-10 line. The final dungeon's return (1000) ends on state 101 at step 1 rather than 0, and
// an unscripted number such as 555 keeps its state with the step still 0.
INSTANTIATE_TEST_SUITE_P(
    Events, Timing,
    ::testing::Values(
        TimingCase{"GreetingInTheVillage", 11, 1, 1, 12, {3, 6, 9}, 0, 0},
        TimingCase{"GreetingAfterLeavingTheVillage", 11, 1, 2, 12, {}, 0, 0},
        TimingCase{"GeezeekInHisRoom", 81, 2, 2, 14, {3, 7, 11}, 0, 0},
        TimingCase{"GeezeekWithTheHeroGone", 81, 2, 1, 14, {}, 0, 0},
        // Events without an ending wait after their last step, uncounted.
        TimingCase{"OakInItsRoom", 31, 2, 2, 40, {2, 4, 6, 8, 10, 12}, 31, 12},
        TimingCase{"OakWithTheHeroElsewhere", 31, 2, 1, 40, {12}, 31, 12},
        TimingCase{"DocumentsInTheRoom", 82, 2, 2, 40, {2, 4, 6, 8, 10, 12}, 82, 12},
        TimingCase{"DocumentsWithTheHeroElsewhere", 82, 2, 1, 40, {2, 4, 6, 8, 12}, 82, 12},
        TimingCase{"PortalInItsRoom", 91, 3, 3, 40, {2, 5, 8, 12, 15, 18}, 91, 18},
        TimingCase{"PortalWithTheHeroElsewhere", 91, 3, 1, 40, {}, 91, 18},
        TimingCase{"ReturnFromDeath", 999, 0, 1, 25, {3, 6, 9, 11, 14, 17, 20}, 0, 0},
        TimingCase{"ReturnInTheFinalDungeon", 1000, 0, 1, 20, {3, 6, 9, 11, 14, 17, 20}, 101, 1},
        TimingCase{"NoEvent", 0, 0, 1, 10, {}, 0, 0},
        TimingCase{"ANumberWithoutAScriptIsNotCounted", 555, 0, 1, 10, {}, 555, 0}),
    [](const ::testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

// The step already sits at the largest Int16, so five more ticks of the endless event 114 must
// neither wrap it negative nor count as an ending.
TEST_F(StoryTest, AnEventThatNeverEndsWaitsForHoursWithoutOverflow) {
    host.state = 114;
    host.step = 32767;
    Tick(5);
    EXPECT_EQ(host.state, 114);
    EXPECT_EQ(host.step, 32767);
    EXPECT_EQ(host.endings, 0);
}

// Four ticks take in the greeting's tick-3 line while the hero is in room 1. After the move to
// room 2, its lines at ticks 6 and 9 are suppressed, yet twelve ticks in all still bring the state
// to 0.
TEST_F(StoryTest, TheGreetingEndsAtItsLastStepWhetherItsLineShowedOrNot) {
    host.state = 11;
    host.room = 1;
    Tick(4);  // the first line, in the village
    Hero_To(2);
    Tick(8);
    EXPECT_EQ(host.Texts(),
              QStringList{"'Ho there young fella!' shouts Palmino. 'Welcome to my fair village!'"});
    EXPECT_EQ(host.log[0].color, story::White);
    EXPECT_EQ(host.state, 0);
}

// Without Hero_To the hero stays where the fixture puts him, which the checks on room 1 and on
// itemFills treat as his own room. Twelve ticks reach the oak's last step, so the only logged line
// is the drop. The elementals are expected to hold player 7 on their hate list already, and the
// item is made through the store with the arguments shown.
TEST_F(StoryTest, TheOakWithTheHeroElsewhereStillLeavesItsItemAndItsElementalsInItsRoom) {
    host.state = 31;
    host.room = 2;
    Tick(12);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], (Logged{"The Great Oak dropped something.", kMonsterDrop}));
    EXPECT_EQ(Classes_In(2), (std::vector<Int32>{100009, 100010}));
    for (const auto& m : Room(2)->Monster_Get_All()) {
        EXPECT_EQ(m->Level(), 25);
        EXPECT_EQ(m->NPC(), 0);
        EXPECT_EQ(m->Find_HateList(7)->PlayerNum(), 7) << "the elementals attack once the hero comes";
        EXPECT_EQ(m->Room(), Room(2));
    }
    ASSERT_EQ(Room(2)->ItemCount(), 1);
    EXPECT_EQ(Room(2)->Item_Get_All()[0]->TypeNum(), 100061);
    EXPECT_EQ(store.CallsOf("Item_Make"), (std::vector<StoreCall>{{"Item_Make", {100061, 1, 1}}}));
    EXPECT_TRUE(Classes_In(1).empty());
    EXPECT_EQ(host.itemFills, 0) << "the hero's own room shows no new item";
}

// With the step preset to 11, one tick runs the documents' step 12. The room's creatures come out
// king first, then three of class 168. The king is level 85 with one item, and each guard is level
// 80 with NPC -1 and an empty hate list.
TEST_F(StoryTest, TheDocumentsBringTheMolemanKingWithHisItemAndThreeGuardsWhoDoNotAttack) {
    host.state = 82;
    host.step = 11;
    host.room = 2;
    Tick(1);
    EXPECT_EQ(host.log, (std::vector<Logged>{{"In the distance you hear someone scream, 'Where are you pathetics "
                                              "infiltrator!!'",
                                              story::White}}));
    ASSERT_EQ(Classes_In(2), (std::vector<Int32>{100057, 168, 168, 168}));
    const auto king = Room(2)->Monster_Get_Class(100057);
    EXPECT_EQ(king->Level(), 85);
    EXPECT_EQ(king->NPC(), 0);
    ASSERT_EQ(king->Inventory_Count(), 1);
    EXPECT_EQ(king->Get_All_Inventory_Item()[0]->TypeNum(), 100252);
    for (const auto& m : Room(2)->Monster_Get_All()) {
        if (m->MonsterClass() != 168) continue;
        EXPECT_EQ(m->Level(), 80);
        EXPECT_EQ(m->NPC(), -1) << "guards keep the flag of their row";
        EXPECT_EQ(m->HateListCount(), 0);
    }
    EXPECT_EQ(host.listed, std::vector<Int32>{}) << "the list shows the hero's own room";
}

// Each pass rebuilds room 3 and the host, so the first pass's figures and counters do not leak
// into the second. Step 4 plus one tick runs the portal's tick-5 step, and the monster list is
// refilled only when the hero is in room 3.
TEST_F(StoryTest, ThePortalsFiguresAppearInItsRoomAndTheListIsRefilledOnlyThere) {
    for (Int32 heroRoom : {1, 3}) {
        MapRooms[3] = std::make_shared<clsRoom>();
        MapRooms[3]->SetRoomNum(3);
        Hero_To(heroRoom);
        host = FakeHost{};
        host.state = 91;
        host.step = 4;
        host.room = 3;
        Tick(1);
        EXPECT_EQ(Classes_In(3), (std::vector<Int32>{100060, 100061})) << "hero in " << heroRoom;
        EXPECT_EQ(host.monsterFills, heroRoom == 3 ? 1 : 0) << "hero in " << heroRoom;
        for (const auto& m : Room(3)->Monster_Get_All()) EXPECT_EQ(m->NPC(), -1);
    }
}

// --- Creatures and items the store cannot make ------------------------------

struct MissingCase {
    // missing holds classes the store lacks, failing holds classes whose making fails, and
    // missingTemplates holds item types without a template; placed and items are what room 2
    // should hold afterwards.
    const char* name;
    std::set<Int32> missing, failing, missingTemplates;
    std::vector<Int32> placed;
    int items;
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class Missing : public StoryTest, public ::testing::WithParamInterface<MissingCase> {};

// Step 11 plus one tick runs the oak's step 12 with the hero in the room. Two log lines and one
// monster refill are expected in every row, so nothing the store cannot make may stop the step or
// skip its messages.
TEST_P(Missing, WhatTheStoreCannotMakeIsNotPlacedAndTheStepGoesOn) {
    const MissingCase& c = GetParam();
    store.missingMonsters = c.missing;
    store.failingMonsters = c.failing;
    store.missingTemplates = c.missingTemplates;
    Hero_To(2);
    host.state = 31;
    host.step = 11;
    host.room = 2;
    Tick(1);
    EXPECT_EQ(Classes_In(2), c.placed);
    EXPECT_EQ(Room(2)->ItemCount(), c.items);
    EXPECT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.monsterFills, 1);
    EXPECT_EQ(host.itemFills, c.items);
}

// Dropping the first class leaves only 100010 and a failing second leaves only 100009. A missing
// item template keeps both creatures but leaves no item and no item refill.
INSTANTIATE_TEST_SUITE_P(
    Store, Missing,
    ::testing::Values(MissingCase{"AllMade", {}, {}, {}, {100009, 100010}, 1},
                      MissingCase{"FirstRowMissing", {100009}, {}, {}, {100010}, 1},
                      MissingCase{"SecondFails", {}, {100010}, {}, {100009}, 1},
                      MissingCase{"ItemMissing", {}, {}, {100061}, {100009, 100010}, 0}),
    [](const ::testing::TestParamInfo<MissingCase>& i) { return std::string(i.param.name); });

// --- Replacement ------------------------------------------------------------

class Replacement : public StoryTest {
protected:
    // Room 1 gets a North and a West exit so the restored buttons have captions to check: North
    // maps to cmdExits(0) and West to cmdExits(3).
    void SetUp() override {
        StoryTest::SetUp();
        Room(1)->Exits()->Add(QStringLiteral("North"), Room(2));
        Room(1)->Exits()->Add(QStringLiteral("West"), Room(3));
    }
};

// Six ticks with the hero in room 2 log the oak's lines at ticks 2, 4 and 6. After the switch to
// 999, forty ticks add the return's seven lines, giving 3 + 7. The oak's step 12 never runs, so
// room 2 gets no elementals.
TEST_F(Replacement, DyingDuringTheOakReplacesItAndItsRemainingStepsNeverRun) {
    Hero_To(2);
    host.state = 31;
    host.room = 2;
    Tick(6);
    host.state = 999;  // as the death handler writes it
    host.step = 0;
    Tick(40);
    EXPECT_EQ(host.log.size(), 3u + 7u);
    EXPECT_EQ(host.log.back(), (Logged{"You feel whole again.", story::Yellow}));
    EXPECT_TRUE(Classes_In(2).empty());
    EXPECT_EQ(host.state, 0);
}

// Eight ticks into the return from death, starting event 31 with no step given gives back the four
// town buttons and the compass buttons for room 1's exits with their captions. The step stays 8
// and the room becomes 2.
TEST_F(Replacement, AStarterReplacingTheReturnFromDeathFirstGivesItsButtonsBack) {
    host.state = 999;
    Tick(8);
    Set_Story_Event(host, 31, std::nullopt, 2);
    EXPECT_EQ(host.state, 31);
    EXPECT_EQ(host.step, 8) << "the step is left as it was";
    EXPECT_EQ(host.room, 2);
    const std::map<QString, bool> on{{"cmdExits(0)", true}, {"cmdExits(3)", true}, {"cmdShop", true},
                                     {"cmdTemple", true},   {"cmdPub", true},      {"cmdTalk", true}};
    EXPECT_EQ(host.enabled, on);
    EXPECT_EQ(host.captions, (std::map<QString, QString>{{"cmdExits(0)", "North"}, {"cmdExits(3)", "West"}}));
}

// Replacing 1000 gives back only the town buttons: no exit is enabled or captioned, and the step
// stays at 3.
TEST_F(Replacement, ReplacingTheFinalDungeonsReturnGivesBackOnlyTheTownButtons) {
    host.state = 1000;
    Tick(3);
    Set_Story_Event(host, 102);
    EXPECT_EQ(host.enabled, (std::map<QString, bool>{
                                {"cmdShop", true}, {"cmdTemple", true}, {"cmdPub", true}, {"cmdTalk", true}}));
    EXPECT_TRUE(host.captions.empty());
    EXPECT_EQ(host.step, 3);
}

// Starting 81 over no event, over 11 or over 82, and starting 999 over a running 999, must leave
// the enabled map empty.
TEST_F(Replacement, StartersOfOrdinaryEventsTouchNoButtons) {
    for (Int16 running : std::initializer_list<Int16>{0, 11, 82, 999}) {
        host = FakeHost{};
        host.state = running;
        Set_Story_Event(host, running == 999 ? Int16(999) : Int16(81), std::nullopt, 1);
        EXPECT_TRUE(host.enabled.empty()) << "running " << running;
    }
}

// Restarting 81 after five ticks keeps step 5 instead of resetting it. Its lines at ticks 3, 7 and
// 11 therefore each appear once, and it ends within the next ten ticks.
TEST_F(Replacement, StartingTheRunningEventAgainLetsItGoOnFromItsStep) {
    Hero_To(2);
    host.room = 2;
    Set_Story_Event(host, 81, std::nullopt, 2);
    Tick(5);
    Set_Story_Event(host, 81, std::nullopt, 2);
    EXPECT_EQ(host.step, 5);
    Tick(10);
    EXPECT_EQ(host.log.size(), 3u) << "each of its lines once";
    EXPECT_EQ(host.state, 0);
}

// Thirteen ticks leave the documents waiting at step 12. Starting 81 keeps that step, which is
// past Geezeek's last step at 11, so he logs nothing, never ends and stays on state 81. The
// documents' four creatures remain in room 2.
TEST_F(Replacement, GeezeekStartedAfterTheDocumentsCountedPastTenPlaysNothing) {
    Hero_To(2);
    Set_Story_Event(host, 82, std::nullopt, 2);
    Tick(13);
    const auto lines = host.log.size();
    Set_Story_Event(host, 81, std::nullopt, 2);
    Tick(20);
    EXPECT_EQ(host.log.size(), lines);
    EXPECT_EQ(host.state, 81);
    EXPECT_EQ(host.step, 12);
    EXPECT_EQ(Classes_In(2).size(), 4u) << "the documents' creatures stay";
}

// --- The return from death's last step ---------------------------------------

struct ExitsCase {
    // exits are the names added from room 1 to room 2, and captions are the buttons and labels the
    // last step should set.
    const char* name;
    std::vector<const char*> exits;
    std::map<QString, QString> captions;
};
void PrintTo(const ExitsCase& c, std::ostream* os) { *os << c.name; }

class ReturnExits : public StoryTest, public ::testing::WithParamInterface<ExitsCase> {};

// Step 19 plus one tick runs the return's last step. Compass names map in the order North, East,
// South, West to cmdExits(0) to (3). Names such as Up, Enter or a key-hint label get no button.
TEST_P(ReturnExits, TheLastStepEnablesTheCompassExitsWithBareCaptionsAndTheTownButtons) {
    const ExitsCase& c = GetParam();
    for (const char* name : c.exits) Room(1)->Exits()->Add(QString::fromUtf8(name), Room(2));
    host.state = 999;
    host.step = 19;
    Tick(1);
    EXPECT_EQ(host.log, (std::vector<Logged>{{"You feel whole again.", story::Yellow}}));
    EXPECT_EQ(host.captions, c.captions);
    std::map<QString, bool> on{{"cmdShop", true}, {"cmdTemple", true}, {"cmdPub", true}, {"cmdTalk", true}};
    // Every captioned exit button is expected enabled as well as the four town buttons.
    for (const auto& [button, caption] : c.captions) on[button] = true;
    EXPECT_EQ(host.enabled, on);
    EXPECT_EQ(host.state, 0);
    EXPECT_EQ(host.step, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, ReturnExits,
    ::testing::Values(ExitsCase{"NorthAndUp", {"North", "Up"}, {{"cmdExits(0)", "North"}}},
                      ExitsCase{"ThreeWays",
                                {"East", "South", "West"},
                                {{"cmdExits(1)", "East"}, {"cmdExits(2)", "South"}, {"cmdExits(3)", "West"}}},
                      ExitsCase{"KeyHintCaptionsAreNotExitNames", {"Enter", "North ( [ )"}, {}},
                      ExitsCase{"NoExits", {}, {}}),
    [](const ::testing::TestParamInfo<ExitsCase>& i) { return std::string(i.param.name); });

// After twenty ticks the return ends with its usual line and the four town buttons but leaves the
// exits alone, handing over to 101 at step 1. Eighteen further ticks bring class 100049 into room
// 1 and end the chain at state 0.
TEST_F(StoryTest, TheFinalDungeonsReturnHandsOverToTheChainWhichStartsAgainWithKiZokta) {
    CurrentDungeon = 10;
    host.state = 1000;
    Tick(20);
    EXPECT_EQ(host.log.back(), (Logged{"You feel whole again.", story::Yellow}));
    EXPECT_TRUE(host.captions.empty()) << "the exits stay as they are";
    EXPECT_EQ(host.enabled.size(), 4u);
    EXPECT_EQ(host.state, 101);
    EXPECT_EQ(host.step, 1);
    Tick(18);
    EXPECT_EQ(host.log.back().text, "There is a flash and before you stands the foe you vanquished long ago. Ki'Zokta, "
                                    "reborn in the fury of hells flames.");
    EXPECT_EQ(Classes_In(1), std::vector<Int32>{100049});
    EXPECT_EQ(host.state, 0);
}

// --- Hit_Phrase ---------------------------------------------------------------

TEST(HitPhrase, EachBandHasItsVerbAndEnding) {
    // Each band is checked at both of its edges: 1 to 19, 20 to 39, 40 to 59, 60 to 79, and 80 to
    // 100.
    const std::vector<std::pair<Int16, const char*>> cases{
        {1, "A SQUASHES the B like a pancake!!"},   {19, "A SQUASHES the B like a pancake!!"},
        {20, "A BREAKS the B!!"},                    {39, "A BREAKS the B!!"},
        {40, "A MASSACRES the B!!"},                 {59, "A MASSACRES the B!!"},
        {60, "A hits the B so hard, you thought it died!!!!"},
        {79, "A hits the B so hard, you thought it died!!!!"},
        {80, "A OBLITERATES the B into pieces!!"},   {100, "A OBLITERATES the B into pieces!!"}};
    for (const auto& [roll, line] : cases) EXPECT_EQ(story::Hit_Phrase("A", "B", roll), line) << roll;
}

}  // namespace
