#pragma once
// Building a dungeon's map each time an adventure begins: the tree of rooms
// with its named exits, the rooms' descriptions and monsters, the guardian of
// the last room and each dungeon's named characters and quest monsters. The
// map goes into MapRooms / RoomCount (model/room.h); the character is put in
// room 0, outside, whose one exit "Enter" leads to the village.
#include "model/numeric.h"
#include "model/programstate.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class clsMonster;
namespace contentcheck {
struct NeededRow;
}

namespace mdlMap {

// --- The whole build ---------------------------------------------------------

// What a build tells whoever shows its progress (the progress window,
// mapgen/frmmakemap.h): the number of steps to come, each step as it is
// made, and the end of the build, before the adventure window shows. Any of
// them may be left empty.
struct MapProgress {
    std::function<void(int steps)> Start;
    std::function<void()> Step;
    std::function<void()> Done;
};

// Builds the map of the dungeon. Dungeon 10 is a fixed map of rooms 0 and 1,
// built at once without progress; every other dungeon is generated in two
// steps a room, then reports Done and shows the adventure window. Of the
// boxes the store's errors ask for during a build only the first is shown.
void Build_Map(Int32 dungeon, const MapProgress& progress = {});

// A watcher of the build's last act, after the progress window closed. The
// game leaves it empty: the adventure window, opened through the main menu's
// one entry (shell/gameentry.h), shows itself once its load has built the
// map. Tests use it to see the order of the last steps.
void SetShowAdventureWindow(std::function<void()> show);

// --- The room tree -----------------------------------------------------------

// One room's drawn exits while the map is built. Slot j (1-based) is element
// j - 1 of Targets and ExitNames.
struct RoomLayoutRecord {
    std::vector<Int16> Targets;
    std::vector<QString> ExitNames;  // "None" until named
    Int16 ExitCount = 0;
    Int16 Done = 0;     // -1 once the room's exits are named
    Int16 Parent = -1;  // -1 for the village, the root
};

// Starts a fresh layout of rooms 1 to N; the rooms still to give out start
// at room 2. Build_Map does this itself; tests use it to drive single steps.
void Start_Layout(Int16 roomCount);
// Record r of the layout, r from 1 to N (element 0 is unused).
const std::vector<RoomLayoutRecord>& Room_Layout();
Int32 NextRoom();

void Generate_Room_Tree();
void Generate_Room_Links(Int16 room);
void Assign_Exit_Directions();
QString Random_Direction();
// "" for a name without an opposite; names are compared exactly.
QString Opposite_Direction(const QString& name);
// -1 when one of the record's slots holds exactly that name, else 0.
Int16 Exit_Name_Used(const QString& name, const RoomLayoutRecord& record);

// --- Room contents -----------------------------------------------------------

// Turns the layout into the rooms of MapRooms and fills them.
void Create_Rooms(Int32 dungeon);
// The guardian of dungeons 1 to 7; no monster after an error.
std::shared_ptr<clsMonster> Create_Dungeon_Boss(Int32 dungeon);

// How many random monsters a room gets (one draw): 1 to 11 in a dead end,
// 0 to 3 elsewhere.
Int16 Random_Monster_Count(Int16 exitCount);
// The level of one random monster of room i (two draws, r1 then r2); it
// grows from the dungeon's base level with the distance from the village.
Int16 Random_Monster_Level(Int16 room, Int16 roomCount, Int32 dungeon);

// --- Named characters and quest monsters ----------------------------------------

// How a placement chooses its room.
enum class RoomRule { A, B, C, D, E, Village, Last };
// The room a rule gives in the current map (rules A to E draw once). The
// result always lies within rooms 1 to RoomCount.
Int16 Special_Room(RoomRule rule);
// Places the dungeon's cast (dungeons 1 to 9; any other number places
// nothing).
void Place_Special_Monsters(Int32 dungeon);
// The monster numbers a dungeon's table places on every map, whatever the
// draws (the content must hold them all).
std::vector<Int32> Always_Placed(Int32 dungeon);

// The rows of the content every build may make a guardian, a named
// character, a quest monster or an item they carry from, by number: the
// start checks that the data file holds them (datastore/contentcheck.h).
std::vector<contentcheck::NeededRow> NeededContent();

}  // namespace mdlMap

// Map generation's program-wide state: the layout being built, the build's
// watcher and the installed map store.
BM_PROGRAM_STATE_RESET(4, "mapgen", ResetMapgenState)
