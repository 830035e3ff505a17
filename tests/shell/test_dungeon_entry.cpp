// The main menu's dungeon entry without the menu: a function of the chosen
// dungeon, the character's progress and the rooms the store holds.
#include "shell/dungeonentry.h"
#include "shell_content.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

// Every case goes through one Refusal call against the same store, and an empty string means the
// dungeon may be entered. Dungeon 11 shows that the lock is tested before the above-ten refusal:
// reached 3 gives the lock message, and reached 11 gives the unavailable one.
TEST(DungeonEntry, RefusesOrAdmitsAsTheTableSays) {
    // The third field of each row is the room count, here 20, 3, 4, 0, 1 and 20. Those counts are
    // what the rooms refusal reads.
    FixtureDb fixture({{QStringLiteral("Dungeon"),
                        DungeonSource({{1, "Mine", 20, "a"}, {2, "Cave", 3, "b"}, {3, "Crypt", 4, "c"},
                                       {9, "Pit", 0, "d"}, {10, "Hell", 1, "e"}, {11, "Beyond", 20, "f"}})}});
    clsBMDB& db = fixture.Open();
    const QString previous = QStringLiteral("You must complete a previous Dungeon.");
    const QString fewRooms =
        QStringLiteral("This dungeon has too few rooms to be entered. Please select another dungeon.");
    struct Case {
        const char* label;
        bool selected;
        Int32 dungeon;
        Int16 reached;
        QString refusal;  // empty: the dungeon may be entered
    };
    // Worked rows: dungeon 2 with 3 rooms is refused and dungeon 3 with 4 is admitted, so four
    // rooms is enough. Dungeon 10 has only 1 room but still opens, because its map is fixed.
    const Case cases[] = {
        {"no selection", false, 1, 10, QStringLiteral("Please select a dungeon before starting a game.")},
        {"the no-dungeons entry", true, -1, 10,
         QStringLiteral("There is no dungeon to enter. The game data file holds no dungeons.")},
        {"dungeon 0", true, 0, 10, QStringLiteral("There is no dungeon to enter. The game data file holds no dungeons.")},
        {"open", true, 1, 1, QString()},
        {"locked", true, 3, 2, previous},
        {"locked above ten", true, 11, 3, previous},
        {"above ten", true, 11, 11,
         QStringLiteral("This dungeon is currently unavailabe in this version. Please select another dungeon.")},
        {"three rooms", true, 2, 5, fewRooms},
        {"four rooms", true, 3, 5, QString()},
        {"no rooms", true, 9, 9, fewRooms},
        {"the last dungeon's fixed map", true, 10, 10, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The label scoped above names the failing row, since each row shares this one assertion.
        EXPECT_EQ(dungeonentry::Refusal(c.selected, c.dungeon, c.reached, &db), c.refusal);
    }
    // Without a store the rooms are not asked.
    EXPECT_TRUE(dungeonentry::Refusal(true, 2, 5, nullptr).isEmpty());
}

// The values fit the first argument being the highest dungeon reached and the second the one asked
// for. Locked is true only when the second is larger: 0 locks 1 and 3 locks 4, while 3 or 4 leave
// 3 open.
TEST(DungeonEntry, ADungeonIsLockedUntilTheOneBeforeIsDone) {
    EXPECT_TRUE(dungeonentry::Locked(0, 1));
    EXPECT_TRUE(dungeonentry::Locked(3, 4));
    EXPECT_FALSE(dungeonentry::Locked(3, 3));
    EXPECT_FALSE(dungeonentry::Locked(4, 3));
}

}  // namespace
