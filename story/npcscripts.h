#pragma once
// What the named characters do when the player talks to them or gives them
// an item. The scripts are content: rows of the data file's NPC_Script and
// NPC_Step tables (data/NPC_Script.txt, data/NPC_Step.txt; their codes:
// model/npccodes.h), read by npcdata.cpp; one engine (npcengine.cpp) plays
// them on the adventure core. The three bosses that a give builds are code
// (bossbuilder.cpp).
#include "model/npccodes.h"
#include "model/numeric.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AdventureCore;
class clsItem;
class clsMonster;

namespace story {

// A line's colour that stands for the display setting of item drops.
constexpr Int32 DropColour = -2;

// Where a creature called by a script appears.
enum class SpawnRoom { Here, Last, Random };

struct NpcSpawn {
    Int32 row = 0;           // monster row made with Monster_Get
    Int16 level = 1;
    SpawnRoom room = SpawnRoom::Random;
    Int32 carries = 0;       // item template it carries (0: none)
    QString name;            // replaces the row's name when not empty
    QString desc;            // replaces the row's description when not empty
    QString descTail;        // appended to the row's description
    bool hostile = false;    // NPC := 0
    bool hates = false;      // the player goes on its hate list
    bool refreshMonsters = false;  // refill the monster list once it is placed
};

// One step of a script. Items and creatures the steps of a give make are
// made before the first step runs, in the order of their steps, so a give
// that cannot make its reward changes nothing. The kinds are the data
// file's Action codes (model/npccodes.h says what each does).
struct NpcStep {
    using Kind = npccodes::Action;
    using enum npccodes::Action;
    Kind kind = Say;
    QString text;  // "%N" stands for the NPC's name; a Coin's "%G" the sum
    Int32 color = 0xFFFFFF;
    Int32 number = 0;
    bool aggro = false;  // Hostile: Aggro := 1
    bool hates = false;  // Hostile: the player goes on its hate list
    NpcSpawn spawn;
};
using NpcSteps = std::vector<NpcStep>;

// What a row needs the NPC to carry.
enum class Carrying { Either, Something, Nothing };

// One row of a talk or a give script: it holds when every condition it
// names holds.
struct NpcRow {
    Carrying carrying = Carrying::Either;
    Int32 lacksType = 0;         // only while the player carries no item of this type (0: no such test)
    std::optional<Int32> stage;  // only while the NPC's MonsterVar is this
    Int32 firstType = 0;         // give: the item types taken, firstType to lastType (0: any item)
    Int32 lastType = 0;
    NpcSteps steps;
};

struct NpcScript {
    Int32 monsterClass = 0;
    std::vector<NpcRow> rows;  // the first row that holds runs
};

// The scripts of the characters of GameDB's file (none without one), in the
// order of their rows. A row the engine cannot play is left out.
std::vector<NpcScript> Talk_Scripts();
std::vector<NpcScript> Give_Scripts();
std::optional<NpcScript> Find_Talk_Script(Int32 monsterClass);
std::optional<NpcScript> Find_Give_Script(Int32 monsterClass);
// What the file's script rows hold that the engine cannot play, one line
// each: the rows left out of the scripts, and steps of no row.
QStringList UnplayableScriptRows();

extern const QString DefaultRefusal;  // with "%N"
// Said, in white, when a give's reward or creature cannot be made: the item
// stays with the character.
extern const QString CannotMakeRefusal;  // with "%N"

// The talk script of the NPC's class after its own talk text.
void Talk_To_NPC(AdventureCore& core, const std::shared_ptr<clsMonster>& monster);
// The give script of the NPC's class for the item at the inventory line Index.
void Give_Item_To_NPC(AdventureCore& core, const std::shared_ptr<clsMonster>& NPC,
                      const std::shared_ptr<clsItem>& Item, Int16 Index);
// The hand-over: false when the item is no longer carried (nothing printed).
bool Give_Item_Away(AdventureCore& core, Int16 Index, const std::shared_ptr<clsMonster>& NPC,
                    const std::shared_ptr<clsItem>& Item);

// The room of a creature a script calls up in a random room: the map's
// room Int((N - (N / 2 + 1)) * r + 2) for N = RoomCount, kept within the
// map's rooms 1 to N.
Int32 Spawn_Room_Number(Int16 N, float r);

// The bosses a give builds: 999995 Sleestak, 999996 the Lich King, 999997
// Arch Mage Talmok. Draws gold and its items from the random source; not
// placed in a room. nullptr for another number.
std::shared_ptr<clsMonster> Build_Boss(Int32 number);

// Fills the Talk_To_NPC hook and the inventory's give hook for this core
// (tests); the program's install works on Adventure().
void InstallNpcScripts(AdventureCore& core);
void InstallNpcScripts();

}  // namespace story
