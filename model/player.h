#pragma once
// The character the user plays: its stored record, base and adjusted
// statistics, timed effects, skills and mantras, inventory with equipment,
// current room and target, and known spells.
#include "model/bonus.h"
#include "model/item.h"
#include "model/keyedcollection.h"
#include "model/numeric.h"
#include "model/spell.h"
#include "model/timedeffects.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class clsMonster;
class clsRoom;

// The character's one listener. Every event is raised synchronously from
// inside the operation that causes it; the operation goes on after the
// handler returns, so a handler may change the character.
class IPlayerEvents {
public:
    virtual ~IPlayerEvents() = default;
    virtual void Move() {}
    virtual void Death() {}
    virtual void LevelUp() {}
    // The new target is the character's Monster().
    virtual void Attacking() {}
};

// The damage shield, haste, slow and stun are TimedEffects'; the character's
// own timed effects (weakness, the four auras, the damage absorb) are here.
class clsPlayer : public std::enable_shared_from_this<clsPlayer>, public TimedEffects<Int32> {
public:
    clsPlayer();
    ~clsPlayer();
    clsPlayer(const clsPlayer&) = delete;
    clsPlayer& operator=(const clsPlayer&) = delete;

    void SetListener(IPlayerEvents* listener) { listener_ = listener; }
    IPlayerEvents* Listener() const { return listener_; }

    // --- Stored record -------------------------------------------------------
    Int16 Hardcore() const { return hardcore_; }
    void SetHardcore(num::In16 v) { hardcore_ = v; }
    Int32 Time() const { return time_; }
    void SetTime(num::In32 v) { time_ = v; }
    Int16 IronBreaker() const { return ironBreaker_; }
    void SetIronBreaker(num::In16 v) { ironBreaker_ = v; }
    Int16 CriticalStrike() const { return criticalStrike_; }
    void SetCriticalStrike(num::In16 v) { criticalStrike_ = v; }
    // Training adds to it without a 16-bit limit.
    int64_t IronSkin() const { return ironSkin_; }
    void SetIronSkin(int64_t v) { ironSkin_ = v; }
    Int16 Parry() const { return parry_; }
    void SetParry(num::In16 v) { parry_ = v; }
    Int16 Dodge() const { return dodge_; }
    void SetDodge(num::In16 v) { dodge_ = v; }
    Int16 Sex() const { return sex_; }
    void SetSex(num::In16 v) { sex_ = v; }
    Int16 Race() const { return race_; }
    void SetRace(num::In16 v) { race_ = v; }
    Int16 Mantra5Max() const { return mantra5Max_; }
    void SetMantra5Max(num::In16 v) { mantra5Max_ = v; }
    Int16 Mantra4Max() const { return mantra4Max_; }
    void SetMantra4Max(num::In16 v) { mantra4Max_ = v; }
    Int16 Mantra3Max() const { return mantra3Max_; }
    void SetMantra3Max(num::In16 v) { mantra3Max_ = v; }
    Int16 Mantra2Max() const { return mantra2Max_; }
    void SetMantra2Max(num::In16 v) { mantra2Max_ = v; }
    Int16 Mantra1Max() const { return mantra1Max_; }
    void SetMantra1Max(num::In16 v) { mantra1Max_ = v; }
    Int32 Kills() const { return kills_; }
    void SetKills(num::In32 v) { kills_ = v; }
    Int32 OnlineID() const { return onlineID_; }
    void SetOnlineID(num::In32 v) { onlineID_ = v; }
    Int16 Weak_Time() const { return weakTime_; }
    void SetWeak_Time(num::In16 v) { weakTime_ = v; }
    Int16 Weak_Amount() const { return weakAmount_; }
    void SetWeak_Amount(num::In16 v) { weakAmount_ = v; }
    Int16 GuildExpGained() const { return guildExpGained_; }
    void SetGuildExpGained(num::In16 v) { guildExpGained_ = v; }
    // Kept within 0 .. Level x 50.
    Int32 Spell_Energy() const { return spellEnergy_; }
    void SetSpell_Energy(num::In32 v);
    // A new empty collection is made whenever none is held.
    const std::shared_ptr< ::Spells>& Spells();
    void SetSpells(std::shared_ptr< ::Spells> v) { spells_ = std::move(v); }
    // Capped at 1,000,000,000; no lower bound.
    Int32 GuildExp() const { return guildExp_; }
    void SetGuildExp(num::In32 v);
    Int32 Donations() const { return donations_; }
    void SetDonations(num::In32 v) { donations_ = v; }
    Int32 Mantra5() const { return mantra5_; }
    void SetMantra5(num::In32 v) { mantra5_ = v; }
    Int32 Mantra4() const { return mantra4_; }
    void SetMantra4(num::In32 v) { mantra4_ = v; }
    Int32 Mantra3() const { return mantra3_; }
    void SetMantra3(num::In32 v) { mantra3_ = v; }
    Int32 Mantra2() const { return mantra2_; }
    void SetMantra2(num::In32 v) { mantra2_ = v; }
    Int32 Mantra1() const { return mantra1_; }
    void SetMantra1(num::In32 v) { mantra1_ = v; }
    Int16 Wis_Aura_Time() const { return wisAuraTime_; }
    void SetWis_Aura_Time(num::In16 v) { wisAuraTime_ = v; }
    Int16 Wis_Aura_Amount() const { return wisAuraAmount_; }
    void SetWis_Aura_Amount(num::In16 v) { wisAuraAmount_ = v; }
    int64_t Dex_Aura_Time() const { return dexAuraTime_; }
    void SetDex_Aura_Time(int64_t v) { dexAuraTime_ = v; }
    Int16 Dex_Aura_Amount() const { return dexAuraAmount_; }
    void SetDex_Aura_Amount(num::In16 v) { dexAuraAmount_ = v; }
    Int16 Int_Aura_Time() const { return intAuraTime_; }
    void SetInt_Aura_Time(num::In16 v) { intAuraTime_ = v; }
    Int16 Int_Aura_Amount() const { return intAuraAmount_; }
    void SetInt_Aura_Amount(num::In16 v) { intAuraAmount_ = v; }
    Int16 Str_Aura_Time() const { return strAuraTime_; }
    void SetStr_Aura_Time(num::In16 v) { strAuraTime_ = v; }
    Int16 Str_Aura_Amount() const { return strAuraAmount_; }
    void SetStr_Aura_Amount(num::In16 v) { strAuraAmount_ = v; }
    Int32 Deaths() const { return deaths_; }
    void SetDeaths(num::In32 v) { deaths_ = v; }
    Int16 Wimpy() const { return wimpy_; }
    void SetWimpy(num::In16 v) { wimpy_ = v; }
    Int32 Damage_Absorb() const { return damageAbsorb_; }
    void SetDamage_Absorb(num::In32 v) { damageAbsorb_ = v; }
    Int32 Drunk() const { return drunk_; }
    void SetDrunk(num::In32 v) { drunk_ = v; }
    Int16 DUNGEON() const { return dungeon_; }
    void SetDUNGEON(num::In16 v) { dungeon_ = v; }

    // --- Combat, movement and death -----------------------------------------
    // One blow at a monster; -1 in Attack means Attack + Bonuses.AttackRating,
    // -1 in Damage the character's own Damage. Returns the damage dealt.
    Int16 Attack_Monster(const std::shared_ptr<clsMonster>& objMonster, Int32 Attack, Int16 Damage);
    // Through the named exit of the current room; raises Move. An exit the
    // room does not have leaves the character where it is and raises nothing.
    void Move(const QString& ExitName);
    // The map owns its rooms: the character only refers to its room.
    std::shared_ptr<clsRoom> Room() const { return room_.lock(); }
    void SetRoom(const std::shared_ptr<clsRoom>& v) { room_ = v; }
    // The current target; a blank monster (MonsterNum -1) means none.
    const std::shared_ptr<clsMonster>& Monster() const { return monster_; }
    // Stores the target and raises Attacking, on every assignment.
    void SetMonster(std::shared_ptr<clsMonster> v);
    // The death penalty of a character that is not hardcore.
    void Killed(const std::shared_ptr<clsRoom>& StartRoom);

    Int32 BankGold() const { return bankGold_; }
    void SetBankGold(num::In32 v) { bankGold_ = v; }
    // Completes the interface: nothing in the game calls it.
    Int16 WeaponDamage() const { return weaponDamage_; }
    void SetWeaponDamage(num::In16 v);  // recomputes Damage
    Int16 Dex() const { return dex_; }
    void SetDex(num::In16 v);  // recomputes Attack
    Int16 Damage() const { return damage_; }

    // --- Inventory and equipment ---------------------------------------------
    // 1 equipped, 2 not equippable, 3 level too low, 0 not equipped otherwise.
    Int16 Equip_Item(Int32 ItemNum);
    bool UnEquip_Item(Int32 ItemNum);
    // The carried item, or a new blank item whose ItemNum is -1.
    std::shared_ptr<clsItem> Find_Inventory_Item(Int32 ItemNum) const;
    std::shared_ptr<clsItem> Find_Inventory_Item_Type(Int32 ItemType) const;
    // The carried items in the order they were added (Inventory_Count of them).
    std::vector<std::shared_ptr<clsItem>> Get_All_Inventory_Item() const;
    // The removed item (unequipped first), or a new blank item whose ItemNum is -1.
    std::shared_ptr<clsItem> Remove_Inventory_Item(Int32 ItemNum);
    // False when the carry limit (rules::CarryLimit) refuses it, unless
    // OverRide; an item number already carried raises 457.
    bool Add_Inventory_Item(const std::shared_ptr<clsItem>& objItem, bool OverRide);

    // --- Statistics ----------------------------------------------------------
    const std::shared_ptr<clsBonus>& Bonuses() const { return bonuses_; }
    Int16 Attack_Speed() const { return attackSpeed_; }
    void SetAttack_Speed(num::In16 v) { attackSpeed_ = v; }
    Int16 Mana_Regen() const { return manaRegen_; }
    void SetMana_Regen(num::In16 v) { manaRegen_ = v; }
    Int16 HP_Regen() const { return hpRegen_; }
    void SetHP_Regen(num::In16 v) { hpRegen_ = v; }
    Int16 Inventory_Count() const { return inventoryCount_; }
    Int16 Attack() const { return attack_; }
    Int16 Level() const { return level_; }
    // For loading and character creation: stores the level and recomputes
    // Damage, then Attack; no event.
    void SetLevel(num::In16 v);
    Int32 PlayerNum() const { return playerNum_; }
    void SetPlayerNum(num::In32 v) { playerNum_ = v; }
    Int32 AC() const { return ac_; }
    void SetAC(num::In32 v) { ac_ = v; }
    Int32 Exp() const { return exp_; }
    // The level rule: at most one level per assignment, raising LevelUp.
    void SetExp(num::In32 v);
    void Refresh_Stats();
    Int32 Gold() const { return gold_; }
    void SetGold(num::In32 v) { gold_ = v; }
    Int16 Hitpoints() const { return hitpoints_; }
    // For the code that deals damage or heals: below 0 raises Death and
    // keeps the value; otherwise capped at the adjusted maximum.
    void SetHitpoints(num::In16 v);
    Int16 HitPointsMax() const { return hitPointsMax_; }
    void SetHitPointsMax(num::In16 v) { hitPointsMax_ = v; }
    Int16 ManaMax() const { return manaMax_; }
    void SetManaMax(num::In16 v) { manaMax_ = v; }
    Int16 Mana() const { return mana_; }
    void SetMana(num::In16 v);  // capped at the adjusted maximum, else at least 0
    Int16 Con() const { return con_; }
    void SetCon(num::In16 v) { con_ = v; }  // takes effect at the next Refresh_Stats
    Int16 Wisdom() const { return wisdom_; }
    void SetWisdom(num::In16 v) { wisdom_ = v; }
    Int16 Stren() const { return stren_; }
    void SetStren(num::In16 v);  // recomputes Damage
    Int16 Intel() const { return intel_; }
    void SetIntel(num::In16 v);  // recomputes Attack, then Damage
    const QString& PlayerDesc() const { return playerDesc_; }
    void SetPlayerDesc(const QString& v) { playerDesc_ = v; }
    const QString& PlayerName() const { return playerName_; }
    void SetPlayerName(const QString& v) { playerName_ = v; }

    // Base statistics plus the running bonus total, as 16-bit values.
    Int16 AdjAc() const;
    Int16 AdjManaRegen() const;
    Int16 AdjHPRegen() const;
    Int16 AdjDex() const;
    Int16 AdjAttackSpeed() const;
    Int16 AdjAttackRating() const;
    Int16 AdjDamage() const;
    Int16 AdjManaMax() const;
    Int16 AdjHPMax() const;
    Int16 AdjStr() const;
    Int16 AdjCon() const;
    // Completes the interface: nothing in the game calls it.
    Int16 AdjWis() const;
    Int16 AdjInt() const;

    // The experience a level requires.
    static Int32 Exp_Needed(Int16 Level);

private:
    void Calc_Attack();
    void Calc_Damage();
    void Add_Item_Bonuses(const clsItem& item, bool* stored = nullptr);
    void Remove_Item_Bonuses(const clsItem& item, bool* stored = nullptr);
    void SetInventory_Count(num::In16 v) { inventoryCount_ = v; }
    int FindInventoryIndex(Int32 ItemNum) const;

    // Raises one event, keeping the character alive while the handler runs
    // even if the handler drops the last outside reference.
    void Raise(void (IPlayerEvents::*handler)());

    IPlayerEvents* listener_ = nullptr;

    Int32 playerNum_ = -1;
    QString playerName_;
    QString playerDesc_;
    Int16 intel_ = 0;
    Int16 stren_ = 0;
    Int16 wisdom_ = 0;
    Int16 con_ = 0;
    Int16 dex_ = 0;
    Int16 hitpoints_ = 0;
    Int16 mana_ = 0;
    Int16 hitPointsMax_ = 0;
    Int16 manaMax_ = 0;
    Int32 exp_ = 0;
    Int32 gold_ = 0;
    Int32 bankGold_ = 0;
    Int32 ac_ = 1;
    Int16 level_ = 0;
    Int16 inventoryCount_ = 0;
    KeyedCollection<std::shared_ptr<clsItem>> inventory_;
    Int16 attack_ = 0;
    Int16 hpRegen_ = 0;
    Int16 manaRegen_ = 0;
    Int16 attackSpeed_ = 0;
    std::shared_ptr<clsBonus> bonuses_;
    Int16 damage_ = 1;
    Int16 weaponDamage_ = 0;
    std::shared_ptr<clsMonster> monster_;
    std::weak_ptr<clsRoom> room_;
    Int16 dungeon_ = 0;
    Int32 drunk_ = 0;
    Int32 damageAbsorb_ = 0;
    Int16 wimpy_ = 0;
    Int32 deaths_ = 0;
    Int16 strAuraAmount_ = 0;
    Int16 strAuraTime_ = 0;
    Int16 intAuraAmount_ = 0;
    Int16 intAuraTime_ = 0;
    Int16 dexAuraAmount_ = 0;
    int64_t dexAuraTime_ = 0;
    Int16 wisAuraAmount_ = 0;
    Int16 wisAuraTime_ = 0;
    Int32 mantra1_ = 1;
    Int32 mantra2_ = 0;
    Int32 mantra3_ = 0;
    Int32 mantra4_ = 0;
    Int32 mantra5_ = 0;
    Int32 donations_ = 0;
    Int32 guildExp_ = 0;
    std::shared_ptr< ::Spells> spells_;
    Int32 spellEnergy_ = 0;
    Int16 guildExpGained_ = 0;
    Int16 weakAmount_ = 0;
    Int16 weakTime_ = 0;
    Int32 onlineID_ = 0;
    Int32 kills_ = 0;
    Int16 mantra1Max_ = 1;
    Int16 mantra2Max_ = 0;
    Int16 mantra3Max_ = 0;
    Int16 mantra4Max_ = 0;
    Int16 mantra5Max_ = 0;
    Int16 race_ = 0;
    Int16 sex_ = 0;
    Int16 dodge_ = 0;
    Int16 parry_ = 0;
    int64_t ironSkin_ = 0;
    Int16 criticalStrike_ = 0;
    Int16 ironBreaker_ = 0;
    Int32 time_ = 0;
    Int16 hardcore_ = 0;
};

// The current character, created blank on first use. Assign a new blank
// object to unload the character; an assigned nullptr is kept as "no object".
std::shared_ptr<clsPlayer>& CurrentPlayer();
