#pragma once
// The codes of the named characters' scripts as the data file's NPC_Script
// and NPC_Step rows hold them, with the codes each coded column may hold and
// the columns that name a row of another table. The story reads the rows by
// them (story/npcdata.cpp); the content check refuses a file whose rows
// hold anything else (datastore/contentcheck_story.cpp), at the game's start
// and in the content build. data/NPC_Script.txt and data/NPC_Step.txt explain
// them to the content's authors.
#include "model/gamerules.h"
#include "model/numeric.h"

namespace npccodes {

// NPC_Script.Act
enum Act : Int32 { Talk = 1, Give = 2 };

// NPC_Script.Condition of a talk row: what the character must carry.
enum Condition : Int32 { EitherWay = 0, CarriesSomething = 1, CarriesNothing = 2 };

// NPC_Step.Action, with the columns each step reads beside Script_Num and
// Step.
enum Action : Int32 {
    Say = 1,        // Text in Color
    Dropped,        // "<name> dropped something." in the colour of item drops
    HandOver,       // the given item leaves the character; when it cannot, the row ends
    Make,           // make item Number (a row of Item_Type)
    MakeFromGiven,  // make the item of the given item's template plus Number
    Place,          // the next made item goes to the floor of the character's room
    Gift,           // Text (if any), the "dropped something." line, and all it carries to its room
    Gold,           // pay Number gold, then Text (if any)
    Exp,            // pay Number experience, then Text (if any)
    GuildExp,       // pay Number guild experience, then Text (if any)
    Coin,           // pay the given item's worth times Number in gold; Text, %G the sum
    Heal,
    Leave,
    Hostile,        // no longer a named character; Aggro, Hates
    Rename,         // Name
    Spawn,          // monster row Number (of Monsters) at Level in Room, carrying Carries (of
                    // Item_Type); Name, Desc with Desc_Join, Hostile, Hates, Refresh
    Event,          // story event Number
    Stage,          // the character's stage becomes Number
    Boss,           // build boss Number
    Items,          // show the room's items anew
    Monsters,       // show the room's creatures anew
};

// NPC_Step.Number of a Boss step: the bosses the code builds (story/bossbuilder.cpp).
enum BossNumber : Int32 { Sleestak = 999995, LichKing = 999996, ArchMage = 999997 };

// NPC_Step.Color of a line.
enum Color : Int32 { WhiteText = 0, GreenText = 1, DropText = 2 };
// NPC_Step.Room of a creature called up.
enum Room : Int32 { RandomRoom = 0, PlayersRoom = 1 };
// NPC_Step.Desc_Join: how Desc meets the creature's own description.
enum DescJoin : Int32 { Replaces = 0, Follows = 1, FollowsOnNewLine = 2 };

// The step's column that says which of the steps' rules hold in its row.
inline constexpr const char* kActionColumn = "Action";

// A coded column: the codes lo to hi are all it may hold (a Null reads as
// 0). `onlyFor` names the Action of the rows it is read in; 0 for every row.
// An amount rather than a code says what it is (`as`).
struct Coded {
    const char* table;
    const char* column;
    Int32 lo;
    Int32 hi;
    Int32 onlyFor = 0;
    const char* as = nullptr;
    constexpr bool Holds(qint64 v) const { return v >= lo && v <= hi; }
};

inline constexpr Coded kActs{"NPC_Script", "Act", Talk, Give};
inline constexpr Coded kConditions{"NPC_Script", "Condition", EitherWay, CarriesNothing};
inline constexpr Coded kActions{"NPC_Step", "Action", Say, Monsters};
inline constexpr Coded kColors{"NPC_Step", "Color", WhiteText, DropText};
inline constexpr Coded kRooms{"NPC_Step", "Room", RandomRoom, PlayersRoom, Spawn};
inline constexpr Coded kDescJoins{"NPC_Step", "Desc_Join", Replaces, FollowsOnNewLine, Spawn};
// A creature is made at a level the monsters' figures are checked for.
inline constexpr Coded kSpawnLevels{"NPC_Step", "Level", 1, rules::kHighestMonsterLevel, Spawn};

inline constexpr Coded kBosses{"NPC_Step", "Number", Sleestak, ArchMage, Boss};

inline constexpr const Coded* kCoded[] = {&kActs, &kConditions, &kActions, &kColors, &kRooms, &kDescJoins,
                                          &kSpawnLevels, &kBosses};

// What a step pays, held to what the game adds without leaving 32 bits or
// taking from a purse: gold and experience up to the most one payment
// gives, guild experience up to its cap. A coin's multiplier is held to
// 0 and up here; the content check holds it times the most an item its
// row takes may be worth to the most one payment gives as well. The story
// plays what the check lets through.
inline constexpr Coded kPays[] = {
    {"NPC_Step", "Number", 0, rules::kMostOnePayment, Gold, "the gold a step pays"},
    {"NPC_Step", "Number", 0, rules::kMostOnePayment, Exp, "the experience a step pays"},
    {"NPC_Step", "Number", 0, rules::kGuildExpCap, GuildExp, "the guild experience a step pays"},
    {"NPC_Step", "Number", 0, rules::kMostOnePayment, Coin, "a coin's multiplier"},
};

// The story events the game plays (story/storyevents.cpp,
// story/finalchain.cpp), which an Event step may start: the village
// greeting, the scenes of dungeons 3, 8 and 9, the final dungeon's chain
// and the two returns from death.
inline constexpr Int16 kStoryEvents[] = {11,  31,  81,  82,  91,  101, 102, 103, 104, 105, 106,
                                         107, 108, 109, 110, 111, 112, 113, 114, 999, 1000};
constexpr bool IsStoryEvent(qint64 n) {
    for (const Int16 e : kStoryEvents)
        if (e == n) return true;
    return false;
}
// The event's number; one the table lacks stops the build.
consteval Int16 StoryEvent(Int16 n) {
    if (IsStoryEvent(n)) return n;
    throw "a story event the game plays needs its number in model/npccodes.h";
}

// A column that names a row of another table by its key (a Null names
// nothing); `onlyFor` as above.
struct Reference {
    const char* table;
    const char* column;
    const char* target;
    const char* targetColumn;
    Int32 onlyFor = 0;
};

inline constexpr Reference kReferences[] = {
    {"NPC_Script", "Monster_Num", "Monsters", "Monster_Num"},
    {"NPC_Script", "Lacks_Type", "Item_Type", "Type_Num"},
    {"NPC_Script", "First_Type", "Item_Type", "Type_Num"},
    {"NPC_Script", "Last_Type", "Item_Type", "Type_Num"},
    {"NPC_Script", "Steps_Of", "NPC_Script", "Script_Num"},
    {"NPC_Step", "Script_Num", "NPC_Script", "Script_Num"},
    {"NPC_Step", "Number", "Item_Type", "Type_Num", Make},
    {"NPC_Step", "Number", "Monsters", "Monster_Num", Spawn},
    {"NPC_Step", "Carries", "Item_Type", "Type_Num", Spawn},
};

}  // namespace npccodes
