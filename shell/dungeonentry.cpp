/*
 * Checks the Begin Adventure rules in a fixed order and returns the words of the first one broken,
 * so a missing choice is reported before a locked, unavailable or too-small dungeon.
 */
#include "shell/dungeonentry.h"

#include "datastore/bmdb.h"

namespace dungeonentry {

// A character that has reached 3 may enter dungeons 1 to 3, while 4 is locked.
bool Locked(Int16 reached, Int32 dungeon) { return reached < dungeon; }

QString Refusal(bool selected, Int32 dungeon, Int16 reached, clsBMDB* db) {
    if (!selected) return QStringLiteral("Please select a dungeon before starting a game.");
    // The "No dungeons available" entry: there is no map to build.
    if (dungeon < 1) return QStringLiteral("There is no dungeon to enter. The game data file holds no dungeons.");
    if (Locked(reached, dungeon)) return QStringLiteral("You must complete a previous Dungeon.");
    if (dungeon > LastDungeon)
        return QStringLiteral("This dungeon is currently unavailabe in this version. Please select another dungeon.");
    // The last dungeon, or a call made without a store, skips the room count.
    if (dungeon != LastDungeon && db && db->Dungeon_Get_Rooms(num::CInt(dungeon)) < LeastRooms)
        return QStringLiteral("This dungeon has too few rooms to be entered. Please select another dungeon.");
    return QString();
}

}  // namespace dungeonentry
