#pragma once
// The main menu's rule for entering a dungeon: the previous dungeon done,
// at most the last dungeon of this version, and enough rooms stored for a
// generated map.
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/numeric.h"

#include <QString>

class clsBMDB;

namespace dungeonentry {

using ::LastDungeon;
constexpr Int16 LeastRooms = rules::kLeastRooms;

// True while a character that has reached dungeon `reached` (its DUNGEON)
// may not yet enter `dungeon`.
bool Locked(Int16 reached, Int32 dungeon);

// Why Begin Adventure refuses: `selected` whether the list has an entry
// chosen, `dungeon` its number (below 1 for the list's "No dungeons
// available"), `reached` the character's DUNGEON. The store, when there is
// one, is asked for the dungeon's rooms. Empty when the dungeon may be
// entered.
QString Refusal(bool selected, Int32 dungeon, Int16 reached, clsBMDB* db);

}  // namespace dungeonentry
