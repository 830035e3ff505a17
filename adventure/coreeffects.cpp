// The item effects and special attacks as members of the adventure: the
// rules themselves (itemeffects.cpp, specialattacks.cpp) see the window
// only through IEffectHost.
#include "adventure/adventurecore.h"
#include "adventure/effects.h"

#include "datastore/bmdb.h"
#include "model/room.h"

namespace {

// Adapts the effect rules' IEffectHost calls to the AdventureCore it wraps. It holds only a
// reference, so each instance is made on the stack for a single effect call and must not outlive
// that call.
class CoreHost : public IEffectHost {
public:
    explicit CoreHost(AdventureCore& core) : core_(core) {}
    void Display(const QString& text, Int32 colour) override { core_.Display(text, colour); }
    void Remove_Monster_From_List(Int32 MonsterNum) override { core_.Remove_Monster_From_List(MonsterNum); }
    // Refills from the current character's room as it is when the effect asks, which may differ
    // from the room where the fight began.
    void Fill_Room_Monsters() override { core_.Fill_Room_Monsters(CurrentPlayer()->Room()); }
    std::shared_ptr<clsMonster> Monster_Get(Int32 MonsterNum, Int16 Level) override {
        // With no open GameDB the effects get no monster object, the same result they see after an
        // error.
        return GameDB ? GameDB->Monster_Get(MonsterNum, Level) : nullptr;
    }

private:
    AdventureCore& core_;
};

}  // namespace

void AdventureCore::Apply_Item_Effect(const std::shared_ptr<clsMonster>& objMonster, Int16 Percent_Effect,
                                      const QString& Effect_Msg, Int16 Amount, Int16 Effect) {
    CoreHost host(*this);
    fx::Apply_Item_Effect(host, objMonster, Percent_Effect, Effect_Msg, Amount, Effect);
}

void AdventureCore::Monster_Special_Attack(const std::shared_ptr<clsMonster>& objMonster) {
    CoreHost host(*this);
    fx::Monster_Special_Attack(host, objMonster);
}
