#pragma once
// What map generation asks of the data store, as one small interface: the
// room count, room descriptions, and the monsters and items that fill the
// rooms. The game uses the data store itself (GameDB); tests put in a store
// of their own.
#include "model/numeric.h"
#include "model/programstate.h"

#include <QString>
#include <memory>

class clsItem;
class clsMonster;

class IMapStore {
public:
    virtual ~IMapStore() = default;
    // Bracket one map build: a store may answer every read of the build from
    // one read of the file instead of one per call. End_Build follows every
    // Begin_Build, also when the build fails.
    virtual void Begin_Build() {}
    virtual void End_Build() {}
    // MAXROOMS of the dungeon, 1 when the dungeon has no row.
    virtual Int16 Dungeon_Get_Rooms(Int16 DungeonNum) = 0;
    // A random description of that type for the dungeon, "" when it has none.
    virtual QString Room_Generate_Desc(Int32 DungeonNum, Int16 RoomType) = 0;
    // A random ordinary monster of the dungeon (numbered -1, or -2 when the
    // dungeon has none); no object after an error.
    virtual std::shared_ptr<clsMonster> Create_Monster(Int16 Level, Int32 DungeonNum) = 0;
    // The monster of that number (-2 when there is no such row); no object
    // after an error.
    virtual std::shared_ptr<clsMonster> Monster_Get(Int32 MonsterNum, Int16 Level) = 0;
    // A random item (-1), the blank item (-2), or no object after an error.
    virtual std::shared_ptr<clsItem> Create_Item(Int16 LowerLevel, Int16 UpperLevel, Int16 MagicPercent,
                                                 Int16 CatNum) = 0;
    // The item of that template (-3), or no object for a number that is not one.
    virtual std::shared_ptr<clsItem> Item_Make(Int32 TypeNum, Int32 SuffixNum, Int32 PrefixNum) = 0;
};

// Installs the store map generation uses; nullptr puts back the game's own,
// which works on GameDB.
void SetMapStore(IMapStore* store);
IMapStore& MapStore();
// The game's own store, whatever store is installed.
IMapStore& GameMapStore();

// The installed store is map generation's program-wide state; its reset
// puts back the game's own.
BM_PROGRAM_STATE_RESET(4, "map store", ResetMapStore)
