#pragma once
// The thirteen stat modifiers of an item, and also the character's running
// total of equipment and aura modifiers. A plain record: every property
// stores and returns its value unchanged.
#include "model/numeric.h"

class clsBonus {
public:
    clsBonus() = default;

    Int16 Dex() const { return dex_; }
    void SetDex(num::In16 v) { dex_ = v; }
    // Held in a 32-bit cell but passed in and out as 16-bit, so its range is
    // that of the other modifiers.
    Int16 AC() const { return static_cast<Int16>(ac_); }
    void SetAC(num::In16 v) { ac_ = v; }
    Int16 ManaRegen() const { return manaRegen_; }
    void SetManaRegen(num::In16 v) { manaRegen_ = v; }
    Int16 HPRegen() const { return hpRegen_; }
    void SetHPRegen(num::In16 v) { hpRegen_ = v; }
    Int16 Damage() const { return damage_; }
    void SetDamage(num::In16 v) { damage_ = v; }
    Int16 AttackSpeed() const { return attackSpeed_; }
    void SetAttackSpeed(num::In16 v) { attackSpeed_ = v; }
    Int16 AttackRating() const { return attackRating_; }
    void SetAttackRating(num::In16 v) { attackRating_ = v; }
    Int16 Mana() const { return mana_; }
    void SetMana(num::In16 v) { mana_ = v; }
    Int16 HP() const { return hp_; }
    void SetHP(num::In16 v) { hp_ = v; }
    Int16 Intel() const { return intel_; }
    void SetIntel(num::In16 v) { intel_ = v; }
    Int16 Wis() const { return wis_; }
    void SetWis(num::In16 v) { wis_ = v; }
    Int16 Con() const { return con_; }
    void SetCon(num::In16 v) { con_ = v; }
    Int16 Str() const { return str_; }
    void SetStr(num::In16 v) { str_ = v; }

    // This total with an item's modifiers worn (sign 1) or taken off (-1):
    // every field but intelligence and constitution, whose rules differ
    // between holders. Computed whole, so an overflow changes nothing.
    clsBonus WithItem(const clsBonus& item, int sign) const;

private:
    Int16 str_ = 0;
    Int16 con_ = 0;
    Int16 wis_ = 0;
    Int16 intel_ = 0;
    Int16 dex_ = 0;
    Int16 hp_ = 0;
    Int16 mana_ = 0;
    Int16 attackRating_ = 0;
    Int16 attackSpeed_ = 0;
    Int16 damage_ = 0;
    Int16 hpRegen_ = 0;
    Int16 manaRegen_ = 0;
    Int32 ac_ = 0;
};
