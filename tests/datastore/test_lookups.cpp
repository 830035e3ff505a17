/*
 * Builds small stores from text content and checks the dungeon and room lookups against them.
 * Dungeon records are stored in reverse order, and a room listed twice for one dungeon counts
 * twice when a description is drawn. A scripted random source fixes each draw, and its draw count
 * shows when no draw happens.
 */
#include "datastore/bmdb.h"
#include "model/random.h"
#include "model/room.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

namespace {

// Writes dungeons from count down to 1, so count 3 gives dungeons 3, 2 and 1 with MAXROOMS 13, 12
// and 11.
QString Dungeons(int count) {
    QString s;
    for (int i = count; i >= 1; --i)  // stored out of order on purpose
        s += QStringLiteral("Dungeon_Num: %1\nName: Dungeon %1\nDescription: The %1th deep.\nMAXROOMS: %2\n\n").arg(i).arg(10 + i);
    return s;
}

const QString kRooms = QStringLiteral(
    "Room_Num: 1\nRoom_Type: 5\nDescription: An entrance.\n\n"
    "Room_Num: 2\nRoom_Type: 1\nDescription: A dead end.\n\n"
    "Room_Num: 3\nRoom_Type: 2\nDescription: A passage.\n\n"
    "Room_Num: 4\nRoom_Type: 2\nDescription: A bend.\n\n"
    "Room_Num: 5\nRoom_Type: 2\nDescription: A hall of dungeon two.\n");
// Dungeon 1 lists room 4 twice, and room 5 is the only room of dungeon 2.
const QString kDungeonRoom = QStringLiteral("@columns Dungeon_Num Room_Num\n1 1\n1 2\n1 3\n1 4\n1 4\n2 5\n");

TEST(DungeonLookups, TheNumberListWithTenDungeonsAndWithNone) {
    FixtureDb ten({{QStringLiteral("Dungeon"), Dungeons(10)}});
    clsBMDB& db = ten.Open();
    // The list starts with 10, then gives 1 to 10 in ascending order even though they were stored
    // 10 down to 1.
    const std::vector<Int32> want = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(db.Get_All_Dungeon_Num(), want);
    EXPECT_EQ(db.Dungeon_Get_Name(3), QStringLiteral("Dungeon 3"));
    EXPECT_EQ(db.Dungeon_Get_Desc(10), QStringLiteral("The 10th deep."));
    EXPECT_EQ(db.Dungeon_Get_Rooms(7), 17);
    EXPECT_EQ(db.Dungeon_Get_Name(11), QString());
    EXPECT_EQ(db.Dungeon_Get_Desc(11), QString());
    // An absent dungeon gives empty texts but a room count of 1.
    EXPECT_EQ(db.Dungeon_Get_Rooms(11), 1);

    FixtureDb none;
    // A store with no dungeons still gives two zeros, not an empty list.
    EXPECT_EQ(none.Open().Get_All_Dungeon_Num(), (std::vector<Int32>{0, 0}));
}

TEST(DungeonLookups, RoomDescriptionsAreDrawnByDungeonAndType) {
    FixtureDb fx({{QStringLiteral("Rooms"), kRooms}, {QStringLiteral("Dungeon_Room"), kDungeonRoom}});
    clsBMDB& db = fx.Open();
    ScriptedRandomSource src;
    SetRandomSource(&src);
    // One candidate: always it; one draw.
    src.Push(0.99f);
    EXPECT_EQ(db.Room_Generate_Desc(1, 5), QStringLiteral("An entrance."));
    EXPECT_EQ(src.Draws(), 1);
    // None: the empty text and no draw.
    EXPECT_EQ(db.Room_Generate_Desc(1, 3), QString());
    EXPECT_EQ(db.Room_Generate_Desc(3, 1), QString());
    EXPECT_EQ(src.Draws(), 1);
    // Type 2 of dungeon 1: A passage, A bend, A bend (listed twice).
    struct Case { float r; const char* want; };
    // Three candidates: r times 3 picks the index, so 0.33 gives 0.99, the passage, and 0.34 gives
    // 1.02, a bend.
    for (const Case& c : {Case{0.0f, "A passage."}, Case{0.33f, "A passage."}, Case{0.34f, "A bend."}, Case{0.999f, "A bend."}}) {
        src.Push(c.r);
        EXPECT_EQ(db.Room_Generate_Desc(1, 2), QString::fromUtf8(c.want)) << c.r;
    }
    // A single candidate still takes its draw.
    EXPECT_THROW(db.Room_Generate_Desc(2, 2), std::logic_error);
}

TEST(DungeonLookups, RoomGetBuildsARoomOrNothing) {
    FixtureDb fx({{QStringLiteral("Rooms"), kRooms}});
    clsBMDB& db = fx.Open();
    auto r = db.Room_Get(3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->RoomNum(), 3);
    EXPECT_EQ(r->Description(), QStringLiteral("A passage."));
    // A missing room number gives no room at all rather than a blank one.
    EXPECT_EQ(db.Room_Get(99), nullptr);
}

}  // namespace
