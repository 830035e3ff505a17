#pragma once
// What unique items do when they fire in a fight, and what monsters do
// besides their blows (the special attacks, the three spell-casters' scripts
// and the thief). Both run inside the game clock; a value that leaves its
// field's range raises the overflow error, which the clock reports.
#include "model/monsterlevels.h"
#include "model/numeric.h"

#include <QString>
#include <memory>

class clsMonster;

// The little of the adventure window the effects need.
class IEffectHost {
public:
    virtual ~IEffectHost() = default;
    virtual void Display(const QString& text, Int32 colour) = 0;
    // Takes the monster with that number out of the room's monster list.
    virtual void Remove_Monster_From_List(Int32 MonsterNum) = 0;
    // Refills the monster list from the character's room.
    virtual void Fill_Room_Monsters() = 0;
    // The stored monster of that number (-2 when there is no such row), no
    // object after an error.
    virtual std::shared_ptr<clsMonster> Monster_Get(Int32 MonsterNum, Int16 Level) = 0;
};

namespace fx {

constexpr Int32 Green = 0xFF00;

// The monster number and level the thief is made anew from when it flees.
constexpr Int32 ThiefMonsterNum = 100034;
constexpr Int16 ThiefLevel = monsterlevels::MadeAt(ThiefMonsterNum).level;

// Rolls the item's chance against the current character's target and
// applies the effect once. The caller passes copies of the item's values.
void Apply_Item_Effect(IEffectHost& host, const std::shared_ptr<clsMonster>& objMonster,
                       Int16 Percent_Effect, const QString& Effect_Msg, Int16 Amount, Int16 Effect);

// Rolls the monster's chance and carries out its special attack or script
// once against the current character.
void Monster_Special_Attack(IEffectHost& host, const std::shared_ptr<clsMonster>& objMonster);

}  // namespace fx
