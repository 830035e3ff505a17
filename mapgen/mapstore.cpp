#include "mapgen/mapstore.h"

#include "datastore/bmdb.h"
#include "model/item.h"
#include "model/monster.h"

namespace {

// The game's own store: every call goes to the data store of the run.
class GameDBMapStore : public IMapStore {
public:
    // One read transaction for the whole build: the file is locked and
    // unlocked once, not once per room.
    void Begin_Build() override { build_ = std::make_unique<Transaction>(Db().Conn()); }
    void End_Build() override {
        if (!build_) return;
        // Nothing was written: ending the read is all a commit does here.
        try {
            build_->Commit();
        } catch (const BMError&) {
        }
        build_.reset();
    }
    Int16 Dungeon_Get_Rooms(Int16 DungeonNum) override { return Db().Dungeon_Get_Rooms(DungeonNum); }
    QString Room_Generate_Desc(Int32 DungeonNum, Int16 RoomType) override {
        return Db().Room_Generate_Desc(DungeonNum, RoomType);
    }
    std::shared_ptr<clsMonster> Create_Monster(Int16 Level, Int32 DungeonNum) override {
        return Db().Create_Monster(Level, DungeonNum);
    }
    std::shared_ptr<clsMonster> Monster_Get(Int32 MonsterNum, Int16 Level) override {
        return Db().Monster_Get(MonsterNum, Level);
    }
    std::shared_ptr<clsItem> Create_Item(Int16 LowerLevel, Int16 UpperLevel, Int16 MagicPercent,
                                         Int16 CatNum) override {
        return Db().Create_Item(LowerLevel, UpperLevel, MagicPercent, CatNum);
    }
    std::shared_ptr<clsItem> Item_Make(Int32 TypeNum, Int32 SuffixNum, Int32 PrefixNum) override {
        return Db().Item_Make(TypeNum, SuffixNum, PrefixNum);
    }

private:
    std::unique_ptr<Transaction> build_;
    static clsBMDB& Db() {
        if (!GameDB) throw BMError::ObjectVariableNotSet();
        return *GameDB;
    }
};

IMapStore* g_store = nullptr;

}  // namespace

void SetMapStore(IMapStore* store) { g_store = store; }

void ResetMapStore() { SetMapStore(nullptr); }

IMapStore& GameMapStore() {
    static GameDBMapStore game;
    return game;
}

IMapStore& MapStore() { return g_store ? *g_store : GameMapStore(); }
