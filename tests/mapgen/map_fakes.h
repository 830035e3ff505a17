#pragma once
// Test doubles and checks for map generation: a data store that records the
// calls it gets and makes simple, recognisable monsters and items, and the
// shape checks every generated map must pass.
#include "mapgen/mapstore.h"
#include "model/numeric.h"

#include <QString>
#include <deque>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class clsMonster;
class clsItem;
class clsRoom;

struct StoreCall {
    std::string what;
    std::vector<Int32> args;
    bool operator==(const StoreCall& o) const { return what == o.what && args == o.args; }
};
void PrintTo(const StoreCall& c, std::ostream* os);

// Monsters made by number carry that number as MonsterNum and MonsterClass,
// start as non-player characters (NPC -1) with 100 of 100 hit points, and
// are named "Monster <number>" with the description "Desc <number>.".
// Random monsters carry class 0 and the level they were asked for. Random
// items get the types 5001, 5002, ...; template items their template.
class RecordingStore : public IMapStore {
public:
    RecordingStore();
    ~RecordingStore() override;

    Int16 Dungeon_Get_Rooms(Int16 DungeonNum) override;
    QString Room_Generate_Desc(Int32 DungeonNum, Int16 RoomType) override;
    std::shared_ptr<clsMonster> Create_Monster(Int16 Level, Int32 DungeonNum) override;
    std::shared_ptr<clsMonster> Monster_Get(Int32 MonsterNum, Int16 Level) override;
    std::shared_ptr<clsItem> Create_Item(Int16 LowerLevel, Int16 UpperLevel, Int16 MagicPercent,
                                         Int16 CatNum) override;
    std::shared_ptr<clsItem> Item_Make(Int32 TypeNum, Int32 SuffixNum, Int32 PrefixNum) override;

    // Only the calls of one kind ("Monster_Get", ...).
    std::vector<StoreCall> CallsOf(const std::string& what) const;

    Int16 rooms = 20;
    std::set<Int32> missingMonsters;     // Monster_Get numbers them -2
    std::set<Int32> failingMonsters;     // Monster_Get returns no object
    std::set<Int32> missingTemplates;    // Item_Make returns no object
    // The results of the next Create_Monster / Create_Item calls: -1 made,
    // -2 the blank object, 0 no object. Empty: -1.
    std::deque<Int32> createMonsterResults;
    std::deque<Int32> createItemResults;
    bool throwOnCreateItem = false;      // raises overflow (6)

    std::vector<StoreCall> calls;
    // Monster_Get's results, in order; the store does not keep them alive.
    std::vector<std::weak_ptr<clsMonster>> madeByNumber;

private:
    int itemsMade_ = 0;
};

// Builds rooms 1 to n with no exits (for placement tests).
void Make_Empty_Rooms(Int16 n);

// Every failure of the shape and content rules of a generated map, as texts
// (empty when the map is sound). With strictGuardian the guardian of
// dungeons 1 to 7 must be there; otherwise at most one.
std::vector<std::string> Check_Map(Int16 n, Int32 dungeon, bool strictGuardian);

// The number a dungeon's guardian is made from, 0 for a random monster of
// dungeon 7 and -1 for dungeons without a guardian.
Int32 Guardian_Number(Int32 dungeon);
