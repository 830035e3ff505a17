#pragma once
// One creature standing in a room: a hostile monster, a dungeon's guardian,
// a quest monster or a non-player character who talks and takes items. It
// carries at most 20 items numbered locally (-2, -3, ...) and a hate list of
// the players it fights; it refers to its room and to those players without
// owning them.
#include "model/bonus.h"
#include "model/keyedcollection.h"
#include "model/numeric.h"
#include "model/timedeffects.h"

#include <QString>
#include <memory>
#include <vector>

class clsItem;
class clsMonster;
class clsPlayer;
class clsRoom;

// The monster's one listener. Events are raised synchronously from inside
// the operation that causes them; the monster stays alive until the handler
// returns, even when the handler takes it out of its room.
class IMonsterEvents {
public:
    virtual ~IMonsterEvents() = default;
    // Raised by SetHitpoints on every store of 0 or below.
    virtual void Death(clsMonster& monster) { (void)monster; }
    // Raised by Move after the monster's room has been replaced.
    virtual void Move() {}
};

class clsMonster : public std::enable_shared_from_this<clsMonster>, public TimedEffects<Int16> {
public:
    static constexpr int MaxInventory = 20;

    clsMonster();
    ~clsMonster();
    clsMonster(const clsMonster&) = delete;
    clsMonster& operator=(const clsMonster&) = delete;

    void SetListener(IMonsterEvents* listener) { listener_ = listener; }
    IMonsterEvents* Listener() const { return listener_; }

    // --- Story state ---------------------------------------------------------
    Int32 MonsterVar() const { return monsterVar_; }
    void SetMonsterVar(num::In32 v) { monsterVar_ = v; }
    Int32 MonsterClass() const { return monsterClass_; }
    void SetMonsterClass(num::In32 v) { monsterClass_ = v; }

    // --- The special attack (the timed effects are TimedEffects') ------------
    const QString& Talk() const { return talk_; }
    void SetTalk(const QString& v) { talk_ = v; }
    Int16 NPC() const { return npc_; }
    void SetNPC(num::In16 v) { npc_ = v; }
    Int16 Amount() const { return amount_; }
    void SetAmount(num::In16 v) { amount_ = v; }
    const QString& Effect_Msg() const { return effectMsg_; }
    void SetEffect_Msg(const QString& v) { effectMsg_ = v; }
    Int16 Effect() const { return effect_; }
    void SetEffect(num::In16 v) { effect_ = v; }
    Int16 Percent_Effect() const { return percentEffect_; }
    void SetPercent_Effect(num::In16 v) { percentEffect_ = v; }

    // --- Fighting ------------------------------------------------------------
    // One blow at the character; AdjAc -1 means the character's own AC.
    // Returns the damage dealt (also what an absorb pool took), 0 for a miss.
    Int16 Attack_Player(const std::shared_ptr<clsPlayer>& objPlayer, Int16 AdjAc);

    // Completes the interface: nothing in the game calls it.
    Int16 HateListCount() const { return hateListCount_; }
    void SetHateListCount(num::In16 v) { hateListCount_ = v; }
    // A player whose PlayerNum is already listed is not added again.
    void Add_HateList(const std::shared_ptr<clsPlayer>& objPlayer);
    // Completes the interface: nothing in the game calls it.
    void Remove_HateList(Int32 PlayerNum);
    // The listed player with that number, or a new blank player numbered -1.
    std::shared_ptr<clsPlayer> Find_HateList(Int32 PlayerNum) const;

    Int16 Aggro() const { return aggro_; }
    void SetAggro(num::In16 v) { aggro_ = v; }

    // Into the room behind the named exit of the current room (no room when
    // there is no such exit); raises Move.
    void Move(const QString& ExitName);
    // Leaves the carried items and gold in the monster's room, takes the
    // monster out of it and returns the experience it is worth.
    Int32 Death();

    // The monster only refers to its room: the map owns the rooms.
    std::shared_ptr<clsRoom> Room() const { return room_.lock(); }
    void SetRoom(const std::shared_ptr<clsRoom>& v) { room_ = v; }

    // Completes the interface: nothing in the game calls it.
    Int16 WeaponDamage() const { return weaponDamage_; }
    void SetWeaponDamage(num::In16 v) { weaponDamage_ = v; }
    Int16 Damage() const { return damage_; }
    void SetDamage(num::In16 v) { damage_ = v; }

    // --- Inventory -----------------------------------------------------------
    bool UnEquip_Item(Int32 ItemNum);
    bool Equip_Item(Int32 ItemNum);
    Int16 Attack() const { return attack_; }
    void SetAttack(num::In16 v) { attack_ = v; }
    // The carried item with that number, or a new blank item numbered -1.
    std::shared_ptr<clsItem> Find_Inventory_Item(Int32 ItemNum) const;
    // The carried items in the order added (Inventory_Count of them).
    std::vector<std::shared_ptr<clsItem>> Get_All_Inventory_Item() const;
    // The removed item, unequipped first, or a new blank item numbered -1.
    std::shared_ptr<clsItem> Remove_Inventory_Item(Int32 ItemNum);
    // Renumbers the item with the monster's next local number and carries
    // it; false, leaving the item untouched, when 20 items are carried.
    bool Add_Inventory_Item(const std::shared_ptr<clsItem>& objItem);

    Int16 Attack_Speed() const { return attackSpeed_; }
    void SetAttack_Speed(num::In16 v) { attackSpeed_ = v; }
    Int16 Mana_Regen() const { return manaRegen_; }
    void SetMana_Regen(num::In16 v) { manaRegen_ = v; }
    Int16 HP_Regen() const { return hpRegen_; }
    void SetHP_Regen(num::In16 v) { hpRegen_ = v; }
    Int16 Inventory_Count() const { return inventoryCount_; }
    // Completes the interface: nothing in the game calls it.
    Int16 AttackedBy(Int16 AtkStr) const;

    // --- Statistics ----------------------------------------------------------
    Int16 Level() const { return level_; }
    // For the generators and the story scripts: stores the level only.
    void SetLevel(num::In16 v) { level_ = v; }
    Int32 MonsterNum() const { return monsterNum_; }
    void SetMonsterNum(num::In32 v) { monsterNum_ = v; }
    Int16 AC() const { return ac_; }
    void SetAC(num::In16 v) { ac_ = v; }
    Int32 Exp() const { return exp_; }
    void SetExp(num::In32 v) { exp_ = v; }
    Int32 Gold() const { return gold_; }
    void SetGold(num::In32 v) { gold_ = v; }
    Int32 Hitpoints() const { return hitpoints_; }
    // For the code that deals damage, heals or makes a monster: a value of 0
    // or below raises Death after it is stored, every time.
    void SetHitpoints(num::In32 v);
    Int32 HitPointsMax() const { return hitPointsMax_; }
    void SetHitPointsMax(num::In32 v) { hitPointsMax_ = v; }
    Int16 ManaMax() const { return manaMax_; }
    void SetManaMax(num::In16 v) { manaMax_ = v; }
    Int16 Mana() const { return mana_; }
    void SetMana(num::In16 v) { mana_ = v; }
    const QString& MonsterDesc() const { return monsterDesc_; }
    void SetMonsterDesc(const QString& v) { monsterDesc_ = v; }
    const QString& MonsterName() const { return monsterName_; }
    void SetMonsterName(const QString& v) { monsterName_ = v; }

    // The modifiers of the items the monster has equipped. Only items that
    // arrive equipped or are equipped here count; the game hands monsters
    // new, unequipped items, so in play this stays all zeros.
    const clsBonus& Bonuses() const { return bonuses_; }

private:
    void Add_Item_Bonuses(const clsItem& item);
    void Remove_Item_Bonuses(const clsItem& item);
    void SetInventory_Count(num::In16 v) { inventoryCount_ = v; }
    // 1-based position of the first carried item with that number, 0 if none.
    int FindInventoryPosition(Int32 ItemNum) const;
    void RaiseDeath();
    void RaiseMove();

    IMonsterEvents* listener_ = nullptr;

    Int16 mana_ = 0;
    Int16 manaMax_ = 0;
    Int32 hitPointsMax_ = 0;
    Int32 hitpoints_ = 0;
    Int32 gold_ = 0;
    Int32 exp_ = 0;
    Int16 ac_ = 1;
    Int16 level_ = 0;
    Int16 attack_ = 0;
    Int16 inventoryCount_ = 0;
    Int16 hpRegen_ = 0;
    Int16 manaRegen_ = 0;
    Int16 attackSpeed_ = 0;
    Int16 damage_ = 1;
    KeyedCollection<std::shared_ptr<clsItem>> inventory_;
    KeyedCollection<std::weak_ptr<clsPlayer>> hateList_;
    Int16 weaponDamage_ = 0;
    std::weak_ptr<clsRoom> room_;
    Int32 monsterNum_ = -1;
    QString monsterName_;
    QString monsterDesc_;
    Int16 aggro_ = 0;
    Int16 hateListCount_ = 0;
    Int16 percentEffect_ = 0;
    Int16 effect_ = 0;
    QString effectMsg_;
    Int16 amount_ = 0;
    Int16 npc_ = 0;
    QString talk_;
    Int32 monsterClass_ = 0;
    Int32 monsterVar_ = 0;
    Int32 itemCounter_ = 0;
    clsBonus bonuses_;
};
