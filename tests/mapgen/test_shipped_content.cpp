// Maps of every dungeon built over the game's own content, through the data
// store itself.
#include "datastore/bmdb.h"
#include "map_fakes.h"
#include "map_test_env.h"
#include "model/exit.h"
#include "model/monster.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/shipped_suite.h"

#include <set>

namespace {

class ShippedContent : public ShippedSuite<MapTest> {};

TEST_F(ShippedContent, EveryDungeonsMapKeepsItsShapeAndItsCast) {
    for (Int32 dungeon = 1; dungeon <= 9; ++dungeon) {
        const Int16 n = db_->Dungeon_Get_Rooms(static_cast<Int16>(dungeon));
        EXPECT_GE(n, 4) << "dungeon " << dungeon << " is too small for its placement rules";
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            ScriptedBoxes boxes;
            SeededRandom random(seed * 31 + static_cast<uint64_t>(dungeon));
            mdlMap::Build_Map(dungeon);

            const auto fails = Check_Map(n, dungeon, true);
            ASSERT_TRUE(fails.empty()) << "dungeon " << dungeon << ", seed " << seed << ": " << fails.front();
            EXPECT_EQ(boxes.Count(), 0u) << "dungeon " << dungeon << ": " << boxes.Last().text.toStdString();
            int monsters = 0;
            std::set<Int32> classes;
            for (const auto& room : MapRooms) {
                monsters += room->MonsterCount();
                for (const auto& m : room->Monster_Get_All()) classes.insert(m->MonsterClass());
            }
            EXPECT_GT(monsters, 0) << "dungeon " << dungeon;
            // Every character the dungeon's table always places is there.
            for (Int32 wanted : mdlMap::Always_Placed(dungeon))
                EXPECT_TRUE(classes.count(wanted)) << "dungeon " << dungeon << " lacks monster " << wanted;
            for (Int16 i = 1; i <= n; ++i)
                EXPECT_FALSE(MapRooms[static_cast<std::size_t>(i)]->Description().isEmpty())
                    << "dungeon " << dungeon << " has no description of type "
                    << (i == 1 ? 5 : MapRooms[static_cast<std::size_t>(i)]->Exits()->Count());
        }
    }
}

TEST_F(ShippedContent, TheLastDungeonReadsNothing) {
    mdlMap::Build_Map(10);
    EXPECT_EQ(RoomCount, 1);
    ASSERT_EQ(MapRooms.size(), 2u);
    EXPECT_EQ(MapRooms[0]->Exits()->Get_Room("Enter"), MapRooms[1]);
    EXPECT_EQ(MapRooms[1]->Exits()->Count(), 0);
    EXPECT_EQ(MapRooms[1]->MonsterCount(), 0);
}

// Opened without the start's check, a file whose dungeon-1 monsters all
// hold hit points the game cannot read makes every monster of the map fail:
// the build tells the error once, not once a monster, and the map still
// stands without them.
class DamagedMonsters : public MapTest {};

TEST_F(DamagedMonsters, AnErrorEveryMonsterMeetsIsToldInOneBoxAndTheMapStillStands) {
    FixtureDb damaged(ShippedDataFile(),
                      {QStringLiteral("UPDATE Monsters SET HP = 'plenty' WHERE Monster_Num IN "
                                      "(SELECT Monster_Num FROM Monster_Dungeon WHERE Dungeon_Num = 1)")});
    clsBMDB& db = damaged.Open();
    const Int16 n = db.Dungeon_Get_Rooms(1);
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        ScriptedBoxes boxes;
        SeededRandom random(seed);
        mdlMap::Build_Map(1);
        ASSERT_EQ(boxes.Count(), 1u) << "seed " << seed;
        EXPECT_TRUE(boxes.Last().text.endsWith(QStringLiteral("13 - Type mismatch"))) << boxes.Last().text.toStdString();
        ASSERT_EQ(RoomCount, n);
        ASSERT_EQ(MapRooms.size(), static_cast<std::size_t>(n) + 1);
        for (const auto& room : MapRooms) ASSERT_NE(room, nullptr);
        EXPECT_EQ(MapRooms[0]->Exits()->Get_Room("Enter"), MapRooms[1]);
    }
}

}  // namespace
