// Room contents: the monster count and level formulas, the order of a
// build's calls and draws, the guardians and what happens when the store
// makes nothing.
#include "map_fakes.h"
#include "map_test_env.h"
#include "model/exit.h"
#include "model/item.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/monster.h"
#include "model/monsterlevels.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <limits>

namespace {

struct LevelCase {
    Int32 dungeon;
    Int16 room, n;
    float r1, r2;
    Int16 level;
};

// Each case scripts exactly two draws and then checks that none remain, so the formula must take
// both draws on every call, even when one of them is 0 and adds nothing to the level.
TEST(MapFormulas, RandomMonsterLevelGrowsWithTheRoomAndRoundsHalvesToEven) {
    const std::vector<LevelCase> cases = {
        {1, 2, 20, 0.f, 0.f, 2},         // B = 2 in room 2
        {1, 10, 20, 0.f, 0.f, 6},        // B = 6 halfway
        {1, 19, 20, 0.f, 0.f, 10},       // B = Int(10.5)
        {3, 29, 30, 0.5f, 0.5f, 30},     // B = Int(9.67 + 21)
        {1, 2, 20, 0.75f, 0.5f, 2},      // 2.5 rounds down to 2
        {1, 4, 20, 0.75f, 0.5f, 4},      // 3.5 rounds up to 4
        {1, 4, 20, 0.25f, 0.5f, 2},      // 2.5 again
        {1, 2, 20, 0.25f, 0.5f, 2},      // 1.5 rounds up to 2
        {4, 3, 4, 0.5f, 0.25f, 38},      // B = Int(7.5 + 31) = 38, 38.5 rounds to 38
        {9, 19, 20, 0.99f, 0.f, 92},     // B + 1.98
        {1, 2, 100, 0.f, 0.5f, 0},       // dungeon 1's first rooms go below level 1
        {1, 2, 100, 0.f, 0.75f, 0},      // -0.5 rounds to 0
        {1, 2, 100, 0.f, 0.99f, -1},
    };
    // Each case installs its own scripted source, so a draw left over by one row can never feed
    // the next.
    for (const auto& c : cases) {
        ScriptedRandomSource src{c.r1, c.r2};
        SetRandomSource(&src);
        // The streamed message names all five inputs, so a failing row can be picked out of the
        // table.
        EXPECT_EQ(mdlMap::Random_Monster_Level(c.room, c.n, c.dungeon), c.level)
            << "dungeon " << c.dungeon << " room " << c.room << "/" << c.n << " r1 " << c.r1 << " r2 " << c.r2;
        EXPECT_EQ(src.Remaining(), 0u);
    }
}

// The level table's bound for random monsters is the formula's highest: in
// the room before the last (the last holds none), the draws at their ends;
// a map of ten rooms or more reaches it.
TEST(MapFormulas, RandomMonstersReachTheHighestLevelTheLevelTableGivesAndNoHigher) {
    // The loop stops before LastDungeon, so that dungeon's table bound is never checked here.
    for (Int32 dungeon = 1; dungeon < LastDungeon; ++dungeon)
        for (Int16 n : {Int16(4), Int16(10), Int16(36), rules::kMostRooms, std::numeric_limits<Int16>::max()}) {
            // 0.99999994f is the largest float below 1, so the first draw sits at its top end
            // while the second contributes 0.
            ScriptedRandomSource src{0.99999994f, 0.f};
            SetRandomSource(&src);
            // Room n - 1 is the room before the last: 3 for a four-room map and 32766 for the
            // Int16 maximum, so the subtraction cannot wrap.
            const Int16 level = mdlMap::Random_Monster_Level(static_cast<Int16>(n - 1), n, dungeon);
            EXPECT_LE(level, monsterlevels::HighestRandomLevel(dungeon)) << "dungeon " << dungeon << ", " << n << " rooms";
            // Small maps only have to stay at or under the bound; four rooms is the size that may
            // fall short of it.
            if (n >= 10) {
                EXPECT_EQ(level, monsterlevels::HighestRandomLevel(dungeon)) << "dungeon " << dungeon;
            }
        }
}

// The one-exit rows give 1 plus ten times the draw, with halves rounded to even: 1 + 10 * 0.75 =
// 8.5 becomes 8. A room with no exits gets 2 at a draw of 0.5, the same as a two-exit room at that
// draw.
TEST(MapFormulas, DeadEndsHoldMoreMonstersThanOtherRooms) {
    const std::vector<std::tuple<Int16, float, Int16>> cases = {
        {1, 0.f, 1},   {1, 0.25f, 4},         {1, 0.5f, 6}, {1, 0.75f, 8},  // 3.5 -> 4, 8.5 -> 8
        {1, 0.99999994f, 11},                 {2, 0.f, 0},  {2, 0.5f, 2},   // 1.5 -> 2
        {3, 0.375f, 1},                       {2, 0.8f, 2}, {4, 0.99999994f, 3},
        {0, 0.5f, 2},
    };
    for (const auto& [exits, r, count] : cases) {
        // One draw per call is scripted, so each count comes from a single draw.
        ScriptedRandomSource src{r};
        SetRandomSource(&src);
        EXPECT_EQ(mdlMap::Random_Monster_Count(exits), count) << exits << " exits, r " << r;
    }
}

TEST_F(MapTest, ABuildAsksTheStoreInOrderAndSkipsWhatItCouldNotMake) {
    RecordingStore store;
    store.rooms = 3;
    // These answers go to the three Create_Monster calls in the order they are made.
    store.createMonsterResults = {-1, -2, 0};
    ScriptedRandomSource src{
        0.f, 0.f, 0.5f,          // tree: 1 -> 2 -> 3
        0.f, 0.f,                // names: North, North
        0.5f,                    // room 1: count (unused)
        0.99f,                   // room 2: 3 monsters
        0.f, 0.f, 0.75f, 0.5f, 0.25f, 0.5f,
        0.f,                     // room 3: count (unused, the last room)
        0.5f, 0.1f, 0.4f,        // placement: two rooms by rule C, one chance of x < 40 that fails
    };
    SetRandomSource(&src);
    int shown = 0;
    RecordingProgress progress;
    // The hook runs inside Build_Map, so its checks see the state at the moment the adventure
    // would open: progress already finished and the player standing in room 0.
    mdlMap::SetShowAdventureWindow([&] {
        ++shown;
        // The build has ended its progress before the adventure shows.
        EXPECT_EQ(progress.done, 1);
        EXPECT_EQ(CurrentPlayer()->Room(), MapRooms[0]);
    });

    mdlMap::Build_Map(9, progress.Progress());

    // The three Create_Monster levels differ only by their draws: (0, 0) gives 87, (0.75, 0.5)
    // gives 88 and (0.25, 0.5) gives 86. Since the list is compared whole, any added, dropped or
    // reordered store call fails the test.
    const std::vector<StoreCall> expected = {
        {"Dungeon_Get_Rooms", {9}},
        {"Room_Generate_Desc", {9, 1}},
        {"Room_Generate_Desc", {9, 2}},
        {"Create_Monster", {87, 9}},
        {"Create_Monster", {88, 9}},
        {"Create_Monster", {86, 9}},
        {"Room_Generate_Desc", {9, 1}},
        {"Room_Generate_Desc", {9, 5}},
        {"Monster_Get", {100062, 10}},
        {"Monster_Get", {100063, 10}},
        {"Monster_Get", {100064, 10}},
        {"Monster_Get", {100065, 10}},
    };
    EXPECT_EQ(store.calls, expected);
    // An empty source shows the build took every listed draw, including the two count draws whose
    // results it does not use.
    EXPECT_EQ(src.Remaining(), 0u);
    EXPECT_EQ(shown, 1);

    EXPECT_EQ(MapRooms[1]->Description(), "Room of type 5 in dungeon 9");
    EXPECT_EQ(MapRooms[2]->Description(), "Room of type 2 in dungeon 9");
    EXPECT_EQ(MapRooms[3]->Description(), "Room of type 1 in dungeon 9");
    // ExitName counts from 1. Room 2's second exit leads back to the village and is named South,
    // the opposite of the village's North.
    EXPECT_EQ(MapRooms[1]->Exits()->ExitName(1), "North");
    EXPECT_EQ(MapRooms[2]->Exits()->ExitName(1), "North");
    EXPECT_EQ(MapRooms[2]->Exits()->ExitName(2), "South");

    // Collects the class numbers of one room's monsters in the room's own order, so the
    // comparisons also check placement order.
    auto classes = [](Int16 room) {
        std::vector<Int32> out;
        for (const auto& m : MapRooms[static_cast<std::size_t>(room)]->Monster_Get_All())
            out.push_back(m->MonsterClass());
        return out;
    };
    EXPECT_EQ(classes(1), std::vector<Int32>{100062});
    // Of the three random monsters only the one that was made stands here.
    EXPECT_EQ(classes(2), (std::vector<Int32>{0, 100064, 100065}));
    // The monster at index 1 of room 2 carries 87, the level of the first Create_Monster call.
    EXPECT_EQ(MapRooms[2]->Monster_Get_Index(1)->Level(), 87);
    EXPECT_EQ(classes(3), std::vector<Int32>{100063});
    EXPECT_TRUE(Check_Map(3, 9, true).empty());
}

// Optional store scripting comes last: results fed to Create_Item in turn, and template numbers
// that Item_Make will not find.
struct GuardianCase {
    const char* what;
    Int32 dungeon;
    std::vector<float> draws;
    std::vector<StoreCall> calls;
    Int16 npc;
    std::vector<Int32> carried;  // item types
    std::deque<Int32> createItemResults = {};
    std::set<Int32> missingTemplates = {};
};

// Lists inventory type numbers in inventory order, so the comparisons check the order in which
// items were given as well as the items themselves.
std::vector<Int32> Carried(const clsMonster& m) {
    std::vector<Int32> out;
    for (const auto& item : m.Get_All_Inventory_Item()) out.push_back(item->TypeNum());
    return out;
}

TEST_F(MapTest, EachDungeonHasItsGuardian) {
    // Create_Item's second argument always matches the level in the guardian's Monster_Get call
    // (15, 25, 35, 45). In dungeon 1 the labels tie draw 0.48 to x = 49, which gives one random
    // item, and 0.49 to x = 50, which gives two.
    const std::vector<GuardianCase> cases = {
        {"dungeon 1, x = 49: one random item", 1, {0.48f},
         {{"Monster_Get", {999991, 15}}, {"Create_Item", {1, 15, 90, -1}}, {"Item_Make", {100000, 1, 1}},
          {"Item_Make", {100050, 1, 1}}},
         0, {5001, 100000, 100050}},
        {"dungeon 1, x = 50: two random items", 1, {0.49f},
         {{"Monster_Get", {999991, 15}}, {"Create_Item", {1, 15, 90, -1}}, {"Create_Item", {1, 15, 90, -1}},
          {"Item_Make", {100000, 1, 1}}, {"Item_Make", {100050, 1, 1}}},
         0, {5001, 5002, 100000, 100050}},
        {"dungeon 2", 2, {0.99f},
         {{"Monster_Get", {999992, 25}}, {"Create_Item", {1, 25, 90, -1}}, {"Create_Item", {1, 25, 90, -1}}},
         0, {5001, 5002}},
        {"dungeon 3", 3, {0.f}, {{"Monster_Get", {999993, 35}}, {"Create_Item", {1, 35, 90, -1}}}, 0, {5001}},
        {"dungeon 4", 4, {0.5f},
         {{"Monster_Get", {999994, 45}}, {"Create_Item", {1, 45, 90, -1}}, {"Create_Item", {1, 45, 90, -1}},
          {"Item_Make", {100051, 1, 1}}},
         0, {5001, 5002, 100051}},
        {"dungeon 5: nothing set on it", 5, {}, {{"Monster_Get", {100006, 10}}}, -1, {}},
        {"dungeon 6: nothing set on it", 6, {}, {{"Monster_Get", {100022, 10}}}, -1, {}},
        {"dungeon 7: a random monster of level 1", 7, {}, {{"Create_Monster", {1, 7}}}, 0, {}},
        {"a blank random item is not given", 1, {0.48f},
         {{"Monster_Get", {999991, 15}}, {"Create_Item", {1, 15, 90, -1}}, {"Item_Make", {100000, 1, 1}},
          {"Item_Make", {100050, 1, 1}}},
         0, {100000, 100050}, {-2}},
        {"a random item that came back as nothing is not given", 1, {0.5f},
         {{"Monster_Get", {999991, 15}}, {"Create_Item", {1, 15, 90, -1}}, {"Create_Item", {1, 15, 90, -1}},
          {"Item_Make", {100000, 1, 1}}, {"Item_Make", {100050, 1, 1}}},
         0, {5001, 100000, 100050}, {0, -1}},
        {"a missing template gives nothing", 4, {0.f},
         {{"Monster_Get", {999994, 45}}, {"Create_Item", {1, 45, 90, -1}}, {"Item_Make", {100051, 1, 1}}},
         0, {5001}, {}, {100051}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingStore store;
        store.createItemResults = c.createItemResults;
        store.missingTemplates = c.missingTemplates;
        ScriptedRandomSource src;
        // Rows with no draws leave the source empty, so the dungeon 5 to 7 rows also prove that no
        // draw is taken.
        for (float d : c.draws) src.Push(d);
        SetRandomSource(&src);

        const auto guardian = mdlMap::Create_Dungeon_Boss(c.dungeon);

        // ASSERT ends the test when no guardian comes back, because the checks below dereference
        // it.
        ASSERT_TRUE(guardian);
        EXPECT_EQ(store.calls, c.calls);
        EXPECT_EQ(guardian->NPC(), c.npc);
        EXPECT_EQ(Carried(*guardian), c.carried);
        EXPECT_EQ(src.Remaining(), 0u);
    }
}

TEST_F(MapTest, AGuardianThatCouldNotBeMadeLeavesTheLastRoomEmpty) {
    struct Case {
        const char* what;
        std::function<void(RecordingStore&)> setUp;
        // Only the row that throws while equipping expects a message box; the other two failures
        // stay silent.
        std::size_t boxes;
    };
    const std::vector<Case> cases = {
        {"no such monster", [](RecordingStore& s) { s.missingMonsters = {999991}; }, 0},
        {"the store failed", [](RecordingStore& s) { s.failingMonsters = {999991}; }, 0},
        {"an error while it was equipped", [](RecordingStore& s) { s.throwOnCreateItem = true; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Catches every message box shown during the build, so that they can be counted and read
        // afterwards.
        ScriptedBoxes boxes;
        RecordingStore store;
        store.rooms = 2;
        c.setUp(store);
        SeededRandom random(77);
        int shown = 0;
        mdlMap::SetShowAdventureWindow([&] { ++shown; });

        mdlMap::Build_Map(1);

        // Room 2 is the last room of this two-room map, where a dungeon 1 guardian of class 999991
        // would stand.
        for (const auto& m : MapRooms[2]->Monster_Get_All()) EXPECT_NE(m->MonsterClass(), 999991);
        // No Item_Make of 100000 may be recorded, so a guardian that failed is not equipped
        // afterwards either.
        for (const auto& call : store.CallsOf("Item_Make")) EXPECT_NE(call.args[0], 100000);
        const auto fails = Check_Map(2, 1, false);
        // gtest evaluates the streamed message only when the check fails, so fails.front() is
        // never read from an empty list.
        EXPECT_TRUE(fails.empty()) << fails.front();
        EXPECT_EQ(shown, 1);
        ASSERT_EQ(boxes.Count(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.Last().text, "Error creating Monster, 6 - Overflow");
            EXPECT_EQ(boxes.Last().buttons(), box::Buttons::OkOnly);
            EXPECT_EQ(boxes.Last().title, "Brindlemoor");
        }
    }
}

TEST_F(MapTest, NoGuardianIsMadeForTheLastDungeonsOrAOneRoomMap) {
    // With two rooms the map holds only the village and the last room, so no random monster can be
    // asked for. An empty Create_Item list shows that no guardian was equipped for dungeons 8 or
    // 9.
    for (Int32 dungeon : {8, 9}) {
        RecordingStore store;
        store.rooms = 2;
        SeededRandom random(static_cast<uint64_t>(dungeon));
        mdlMap::Build_Map(dungeon);
        EXPECT_TRUE(store.CallsOf("Create_Item").empty());
        EXPECT_TRUE(store.CallsOf("Create_Monster").empty()) << "no room between the village and the last";
        EXPECT_TRUE(Check_Map(2, dungeon, true).empty());
    }
    RecordingStore store;
    store.rooms = 1;
    SeededRandom random(5);
    mdlMap::Build_Map(1);
    // A one-room map has no last room apart from the village, so dungeon 1's guardian class must
    // never be requested.
    for (const auto& call : store.CallsOf("Monster_Get")) EXPECT_NE(call.args[0], 999991);
}

}  // namespace
