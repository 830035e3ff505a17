/*
 * Works on a copy of this total, t, and returns it, adding or taking off one item's modifiers
 * field by field. Each sum is formed in double before num::CInt turns it back into a modifier. For
 * example, AC 5 with an item of AC 3 taken off (sign -1) gives 5 + -1 × 3 = 2.
 */
#include "model/bonus.h"

// The record is header-only; this unit keeps the class's home in the library.

clsBonus clsBonus::WithItem(const clsBonus& b, int sign) const {
    // If any conversion below throws, only t is lost and this total keeps every field as it was.
    clsBonus t = *this;
    t.SetAC(num::CInt(t.AC() + sign * static_cast<double>(b.AC())));
    t.SetAttackRating(num::CInt(t.AttackRating() + sign * static_cast<double>(b.AttackRating())));
    t.SetAttackSpeed(num::CInt(t.AttackSpeed() + sign * static_cast<double>(b.AttackSpeed())));
    t.SetDamage(num::CInt(t.Damage() + sign * static_cast<double>(b.Damage())));
    t.SetHP(num::CInt(t.HP() + sign * static_cast<double>(b.HP())));
    t.SetHPRegen(num::CInt(t.HPRegen() + sign * static_cast<double>(b.HPRegen())));
    t.SetMana(num::CInt(t.Mana() + sign * static_cast<double>(b.Mana())));
    t.SetManaRegen(num::CInt(t.ManaRegen() + sign * static_cast<double>(b.ManaRegen())));
    t.SetWis(num::CInt(t.Wis() + sign * static_cast<double>(b.Wis())));
    t.SetStr(num::CInt(t.Str() + sign * static_cast<double>(b.Str())));
    t.SetDex(num::CInt(t.Dex() + sign * static_cast<double>(b.Dex())));
    return t;
}
