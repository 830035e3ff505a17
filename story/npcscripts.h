#pragma once
// What the named characters do when the player talks to them or gives them
// an item. The scripts are tables keyed by the character's MonsterClass
// (npctables.cpp); one engine (npcengine.cpp) plays them on the adventure
// core. The three bosses that a give builds are code (bossbuilder.cpp).
#include "model/numeric.h"

#include <QString>
#include <memory>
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
    bool refreshMonsters = false;  // talk only: refill the monster list after it
};

// One step of a script. Items and creatures the steps make are made before
// the first step runs, in the order of their steps, so a script that cannot
// make its reward changes nothing.
struct NpcStep {
    enum Kind {
        Say,        // text in colour
        Dropped,    // MonsterName & " dropped something." in the drop colour
        HandOver,   // the given item leaves the character; a failure ends the script
        Make,       // make item `number` (0: the given item's type + `amount`)
        Place,      // put the next made item on the floor of the NPC's room
        Gift,       // talk: the gift line (text, may be empty), then everything the NPC carries to its room
        Gold, Exp, GuildExp,  // pay `amount`; text is the confirmation line (may be empty)
        CoinWorth,  // pay the given item's Worth x 10 in gold with the coin line
        Heal,
        Leave,
        Hostile,    // NPC := 0; `amount` bit 1: Aggro := 1, bit 2: hate list
        Rename,     // MonsterName := text
        Spawn,      // creature `spawn`
        Event,      // story event `number` bound to the character's room
        Stage,      // MonsterVar := number
        Boss,       // build boss `number`
        Items,      // refill the room-item list
        Monsters,   // refill the monster list
    };
    Kind kind = Say;
    QString text;
    Int32 color = 0xFFFFFF;
    Int32 number = 0;
    Int32 amount = 0;
    NpcSpawn spawn;
};
using NpcSteps = std::vector<NpcStep>;

// Which talk row applies.
enum class TalkWhen { Always, Carries, CarriesNothing, Stage, BookMissing };

struct TalkRow {
    TalkWhen when = TalkWhen::Always;
    Int32 stage = 0;  // for TalkWhen::Stage
    NpcSteps steps;
};

struct TalkScript {
    Int32 monsterClass = 0;
    std::vector<TalkRow> rows;  // the first row whose condition holds runs
};

struct GiveRow {
    // Accepted item types as inclusive ranges; empty: any item.
    std::vector<std::pair<Int32, Int32>> types;
    Int32 stage = -1;  // the NPC's MonsterVar this row needs (-1: any)
    NpcSteps steps;
};

struct GiveScript {
    Int32 monsterClass = 0;
    std::vector<GiveRow> rows;
    // Said when no row takes the item; "%N" stands for the NPC's name.
    // Empty: the default refusal.
    QString refusal;
};

const std::vector<TalkScript>& Talk_Scripts();
const std::vector<GiveScript>& Give_Scripts();
const TalkScript* Find_Talk_Script(Int32 monsterClass);
const GiveScript* Find_Give_Script(Int32 monsterClass);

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
