// The room tree: its shape over many maps, single drawing steps with fixed
// draws, exit names, the fixed map of the last dungeon and the release of a
// map.
#include "map_fakes.h"
#include "map_test_env.h"
#include "model/exit.h"
#include "model/monster.h"
#include "support/qt_print.h"

#include <algorithm>
#include <limits>

namespace {

using mdlMap::Room_Layout;

TEST_F(MapTest, EveryGeneratedMapIsABreadthFirstTreeAndTheBarEndsFull) {
    // Each size is built for 60 seeds, with the dungeon given by 1 + seed % 9, so dungeons 1 to 9
    // all appear and dungeon 10 never does.
    for (Int16 n : std::initializer_list<Int16>{2, 4, 5, 20, 21, 100}) {
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            const Int32 dungeon = static_cast<Int32>(1 + seed % 9);
            RecordingStore store;
            store.rooms = n;
            // n is below 7919, so every (seed, n) pair seeds the generator differently.
            SeededRandom random(seed * 7919 + static_cast<uint64_t>(n));
            RecordingProgress progress;

            mdlMap::Build_Map(dungeon, progress.Progress());

            const auto fails = Check_Map(n, dungeon, true);
            ASSERT_TRUE(fails.empty()) << "N " << n << ", seed " << seed << ", dungeon " << dungeon << ": "
                                       << fails.front();
            // The bar runs two steps per room, for example 40 for 20 rooms, and must be filled
            // exactly once.
            EXPECT_EQ(progress.steps, 2 * n);
            EXPECT_EQ(progress.made, 2 * n);
            EXPECT_EQ(progress.done, 1);
        }
    }
}

// The room numbers are 16 bits: a map of as many rooms as they reach is
// built whole, its last room the highest number there is.
TEST_F(MapTest, AMapOfTheMostRoomsTheNumbersReachIsBuiltWhole) {
    // 32767 rooms, the largest room number an Int16 holds.
    const Int16 n = std::numeric_limits<Int16>::max();
    RecordingStore store;
    store.rooms = n;
    SeededRandom random(32767);
    RecordingProgress progress;

    mdlMap::Build_Map(3, progress.Progress());

    const auto fails = Check_Map(n, 3, true);
    ASSERT_TRUE(fails.empty()) << fails.front();
    // MapRooms holds room 0 and then rooms 1 to n, so its back is room n.
    EXPECT_EQ(MapRooms.back()->RoomNum(), n);
    // 2 * n is computed in int after promotion, so 65534 does not overflow the comparison.
    EXPECT_EQ(progress.steps, 2 * n);
    EXPECT_EQ(progress.made, 2 * n);
    EXPECT_EQ(progress.done, 1);
}

TEST_F(MapTest, RoomCountsOutsideTheTreesRangeGiveTheVillageAlone) {
    // One room, zero rooms and a negative count all come out as the same single room.
    for (Int16 stored : std::initializer_list<Int16>{1, 0, -5}) {
        RecordingStore store;
        store.rooms = stored;
        SeededRandom random(static_cast<uint64_t>(stored + 100));
        mdlMap::Build_Map(1);
        const auto fails = Check_Map(1, 1, false);
        EXPECT_TRUE(fails.empty()) << stored << ": " << fails.front();
        EXPECT_EQ(MapRooms[1]->Exits()->Count(), 0);
        // Everything the dungeon places stands in the one room there is.
        EXPECT_TRUE(store.CallsOf("Monster_Get").size() >= 5u);
        // Every monster fetched from the store has to stand in room 1, so the room's count equals
        // the number of Monster_Get calls.
        EXPECT_EQ(static_cast<std::size_t>(MapRooms[1]->MonsterCount()), store.CallsOf("Monster_Get").size());
    }
}

struct TreeCase {
    const char* what;
    Int16 n;
    std::vector<float> draws;
    // Lists expected exit targets in exit order; the way back to the parent comes after the
    // children.
    std::vector<std::vector<Int16>> targets;  // per room 1 .. n
};

// Only the tree is generated, with no naming step. In the four-room row the village draws 4 exits,
// but just three rooms remain, so it gets exits to 2, 3 and 4, and each leaf gets only its way
// back.
TEST_F(MapTest, ExitCountsAreClampedByTheRoomsLeft) {
    const std::vector<TreeCase> cases = {
        {"two rooms: the village drawn 4 gets one exit", 2, {0.99f, 0.5f}, {{2}, {1}}},
        {"four rooms: the village drawn 4 gets three", 4, {0.99f, 0.f, 0.f, 0.f}, {{2, 3, 4}, {1}, {1}, {1}}},
        {"one room left, drawn 2: one child and the way back", 3, {0.f, 0.f, 0.5f}, {{2}, {3, 1}, {2}}},
        {"one room left, drawn 4: still 2", 3, {0.f, 0.99f, 0.5f}, {{2}, {3, 1}, {2}}},
        {"two rooms left, drawn 4: 3", 4, {0.f, 0.99f, 0.1f, 0.9f}, {{2}, {3, 4, 1}, {2}, {2}}},
        {"rooms numbered in the order they are queued", 7,
         {0.25f, 0.5f, 0.5f, 0.f, 0.f, 0.f, 0.f},
         {{2, 3}, {4, 5, 1}, {6, 7, 1}, {2}, {2}, {3}, {3}}},
        {"a village with no room beyond it has no exit", 1, {0.99f}, {{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRandomSource src;
        for (float d : c.draws) src.Push(d);
        SetRandomSource(&src);
        // Start_Layout must come first: it sets the room count that Generate_Room_Tree clamps
        // against.
        mdlMap::Start_Layout(c.n);
        mdlMap::Generate_Room_Tree();
        for (Int16 r = 1; r <= c.n; ++r) {
            // Room_Layout is indexed by room number, so index 0 is skipped here.
            const auto& rec = Room_Layout()[static_cast<std::size_t>(r)];
            EXPECT_EQ(rec.Targets, c.targets[static_cast<std::size_t>(r - 1)]) << "room " << r;
            EXPECT_EQ(rec.ExitCount, static_cast<Int16>(rec.Targets.size())) << "room " << r;
            EXPECT_EQ(rec.ExitNames, std::vector<QString>(rec.Targets.size(), QStringLiteral("None")));
        }
        // After generation the next free number is n + 1, so every number up to n has been handed
        // out.
        EXPECT_EQ(mdlMap::NextRoom(), c.n + 1);
        EXPECT_EQ(src.Remaining(), 0u);
    }
}

TEST_F(MapTest, NamingRedrawsUsedNamesAndGivesTheWayBackTheOpposite) {
    // The village draws four children; its names come from the draws
    // North, North (redrawn), South, East, East (redrawn), West.
    ScriptedRandomSource src{0.99f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.3f, 0.5f, 0.5f, 0.8f};
    SetRandomSource(&src);
    mdlMap::Start_Layout(5);
    mdlMap::Generate_Room_Tree();
    mdlMap::Assign_Exit_Directions();
    const std::vector<QString> village = {"North", "South", "East", "West"};
    EXPECT_EQ(Room_Layout()[1].ExitNames, village);
    const std::vector<QString> back = {"South", "North", "West", "East"};
    for (Int16 r = 2; r <= 5; ++r) {
        EXPECT_EQ(Room_Layout()[static_cast<std::size_t>(r)].ExitNames,
                  std::vector<QString>{back[static_cast<std::size_t>(r - 2)]});
        EXPECT_EQ(Room_Layout()[static_cast<std::size_t>(r)].Done, -1);
    }
    // Each way back is named without a draw of its own, so all eleven draws are used and no more.
    EXPECT_EQ(src.Remaining(), 0u);
}

TEST_F(MapTest, NamingEndsEvenWhenTheSourceRepeatsOneName) {
    ScriptedRandomSource src{0.25f, 0.5f, 0.5f};  // the village gets two children
    for (int i = 0; i < 5000; ++i) src.Push(0.f);  // every direction drawn is North
    SetRandomSource(&src);
    mdlMap::Start_Layout(3);
    mdlMap::Generate_Room_Tree();
    mdlMap::Assign_Exit_Directions();
    // The village's second name comes out South although every draw gives North, so naming gets
    // out of the redraw loop without help from the source.
    EXPECT_EQ(Room_Layout()[1].ExitNames, (std::vector<QString>{"North", "South"}));
    // Room 3 is the village's second child, reached by South, so its way back is North.
    EXPECT_EQ(Room_Layout()[3].ExitNames, std::vector<QString>{"North"});
}

TEST(MapNames, RandomDirectionSplitsTheDrawInQuarters) {
    // Quarter boundaries are checked from both sides: 0.2499 still gives North, and 0.25 already
    // gives South.
    const std::vector<std::pair<float, const char*>> cases = {
        {0.f, "North"},  {0.2499f, "North"}, {0.25f, "South"},       {0.4999f, "South"},
        {0.5f, "East"},  {0.7499f, "East"},  {0.75f, "West"},        {0.99999994f, "West"},
    };
    for (const auto& [r, name] : cases) {
        ScriptedRandomSource src{r};
        SetRandomSource(&src);
        EXPECT_EQ(mdlMap::Random_Direction(), QString::fromLatin1(name)) << r;
    }
}

TEST(MapNames, OppositesAreExactAndOtherNamesHaveNone) {
    // Matching is exact: a lowercase name or a trailing space gives an empty opposite, just as an
    // unknown name like Enter does.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"North", "South"},   {"South", "North"},     {"East", "West"}, {"West", "East"},
        {"Up", "Down"},       {"Down", "Up"},         {"Climb Up", "Climb Down"},
        {"Climb Down", "Climb Up"},                   {"north", ""},    {"Enter", ""},
        {"", ""},             {"North ", ""},
    };
    for (const auto& [name, opposite] : cases)
        EXPECT_EQ(mdlMap::Opposite_Direction(QString::fromLatin1(name)), QString::fromLatin1(opposite)) << name;
}

// The function returns -1 for a name found among the first ExitCount slots and 0 otherwise. "None"
// counts as used when it sits in such a slot, and matching is case-sensitive.
TEST(MapNames, ExitNameUsedLooksAtTheRecordsSlotsOnly) {
    mdlMap::RoomLayoutRecord rec;
    rec.Targets = {2, 3, 4};
    rec.ExitNames = {"North", "None", "West"};
    rec.ExitCount = 2;
    EXPECT_EQ(mdlMap::Exit_Name_Used("North", rec), -1);
    EXPECT_EQ(mdlMap::Exit_Name_Used("None", rec), -1);
    EXPECT_EQ(mdlMap::Exit_Name_Used("north", rec), 0);
    EXPECT_EQ(mdlMap::Exit_Name_Used("South", rec), 0);
    EXPECT_EQ(mdlMap::Exit_Name_Used("West", rec), 0);  // past ExitCount
}

TEST_F(MapTest, TheLastDungeonIsTwoFixedRoomsAndNothingElse) {
    RecordingStore store;
    // An empty source whose Draws count proves that the fixed map takes no random draw.
    ScriptedRandomSource noDraws;
    SetRandomSource(&noDraws);
    int shown = 0;
    mdlMap::SetShowAdventureWindow([&] { ++shown; });
    RecordingProgress progress;

    mdlMap::Build_Map(10, progress.Progress());

    ASSERT_EQ(MapRooms.size(), 2u);
    // RoomCount is 1 while MapRooms holds 2, because room 0 is not counted.
    EXPECT_EQ(RoomCount, 1);
    const auto& island = MapRooms[1];
    EXPECT_EQ(island->RoomNum(), 1);
    EXPECT_EQ(island->Description(),
              "You have entered the depths of Hell. You stand on a rock island, suspended in air above a firey lake "
              "of magma. Though the heat sears your skin, the light eminating is faint. You cannot see beyond the "
              "island. You can feel an evil presense if the darkness.");
    EXPECT_EQ(island->Exits()->Count(), 0);
    EXPECT_EQ(island->MonsterCount(), 0);
    const auto& outside = MapRooms[0];
    EXPECT_EQ(outside->RoomNum(), 0);
    EXPECT_TRUE(outside->Description().isEmpty());
    ASSERT_EQ(outside->Exits()->Count(), 1);
    EXPECT_EQ(outside->Exits()->ExitName(1), "Enter");
    // Get_Room looks an exit up by its name, and Enter from room 0 reaches the island itself.
    EXPECT_EQ(outside->Exits()->Get_Room("Enter"), island);
    EXPECT_EQ(CurrentPlayer()->Room(), outside);

    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(noDraws.Draws(), 0);
    // The fixed map is built at once, without progress.
    EXPECT_EQ(progress.steps, -1);
    EXPECT_EQ(progress.made, 0);
    EXPECT_EQ(progress.done, 0);
    EXPECT_EQ(shown, 0);
}

TEST_F(MapTest, ReleasingTheMapFreesEveryRoomAndWhatStandsInIt) {
    RecordingStore store;
    store.rooms = 20;
    SeededRandom random(4242);
    mdlMap::Build_Map(1);

    // weak_ptrs watch the rooms and monsters without keeping them alive, so expiry shows what the
    // map still owns.
    std::vector<std::weak_ptr<clsRoom>> rooms;
    std::vector<std::weak_ptr<clsMonster>> monsters;
    for (const auto& room : MapRooms) {
        rooms.push_back(room);
        for (const auto& m : room->Monster_Get_All()) monsters.push_back(m);
    }
    ASSERT_GT(monsters.size(), 5u);

    // The adventure's end lets go of rooms 1 to N.
    for (std::size_t i = 1; i < MapRooms.size(); ++i) MapRooms[i].reset();
    // Each room expires once MapRooms drops it, so no other built room or exit holds it alive, and
    // its monsters go with it.
    for (std::size_t i = 1; i < rooms.size(); ++i) EXPECT_TRUE(rooms[i].expired()) << "room " << i;
    for (const auto& m : monsters) EXPECT_TRUE(m.expired());
    EXPECT_FALSE(rooms[0].expired());
    // Room 0 survives, but its Enter exit now yields null, so an exit does not keep its target
    // room alive.
    EXPECT_EQ(MapRooms[0]->Exits()->Get_Room("Enter"), nullptr);

    // The next build drops whatever the last one left.
    store.rooms = 4;
    mdlMap::Build_Map(2);
    // Building again replaces room 0 as well, freeing the one the previous map left.
    EXPECT_TRUE(rooms[0].expired());
}

}  // namespace

namespace {

// Notes the brackets of a build among the calls it makes, and can fail the
// build's first read.
class BracketedStore : public RecordingStore {
public:
    void Begin_Build() override { calls.push_back({"Begin_Build", {}}); }
    void End_Build() override { calls.push_back({"End_Build", {}}); }
    Int16 Dungeon_Get_Rooms(Int16 DungeonNum) override {
        // When failRooms is set, the very first read of a build throws BMError::Overflow.
        if (failRooms) throw BMError::Overflow();
        return RecordingStore::Dungeon_Get_Rooms(DungeonNum);
    }
    bool failRooms = false;
};

}  // namespace

// A store may answer a whole build from one read of the file: every read of
// a build comes between one Begin_Build and one End_Build, also when the
// build fails.
TEST_F(MapTest, EveryReadOfABuildIsBracketedOnceEvenWhenItFails) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        BracketedStore store;
        store.rooms = 12;
        store.failRooms = fail;
        SeededRandom random(5);
        if (fail) {
            // The error reaches the caller, yet End_Build must still be recorded last.
            EXPECT_THROW(mdlMap::Build_Map(3), BMError);
        } else {
            mdlMap::Build_Map(3);
        }
        ASSERT_GE(store.calls.size(), 2u);
        EXPECT_EQ(store.calls.front().what, "Begin_Build");
        EXPECT_EQ(store.calls.back().what, "End_Build");
        EXPECT_EQ(store.CallsOf("Begin_Build").size(), 1u);
        EXPECT_EQ(store.CallsOf("End_Build").size(), 1u);
        if (!fail) {
            // A twelve-room build makes more than twelve store calls between the brackets.
            EXPECT_GT(store.calls.size(), 12u);
        }
        // The map globals are cleared by hand before the second pass, because both builds run in
        // one test body.
        MapRooms.clear();
        RoomCount = 0;
    }
    // The last dungeon's fixed rooms read nothing.
    BracketedStore store;
    mdlMap::Build_Map(10);
    // The fixed last-dungeon map makes no store call at all, not even the two brackets.
    EXPECT_TRUE(store.calls.empty());
}
