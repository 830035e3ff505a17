/*
 * Checks the bonus record and the item that owns one. A shared table of name, getter and setter
 * lets each test walk all thirteen bonus modifiers in one loop, so a modifier left out of the
 * table goes unchecked. The item tests then check a blank item, that copying and assigning give
 * each item its own bonus record while shared pointers share one object, and that the record can
 * be swapped but never set to null.
 */
#include "model/bmerror.h"
#include "model/bonus.h"
#include "model/item.h"
#include "model/numeric.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// std::function wraps the member-function pointers so that every modifier is read and written
// through the same call shape; the name appears only in failure messages.
struct BonusField {
    const char* name;
    std::function<Int16(const clsBonus&)> get;
    std::function<void(clsBonus&, Int16)> set;
};

// A function-local static is built once, so every loop, including the nested one in the first
// test, walks the very same objects and can tell fields apart by address.
const std::vector<BonusField>& BonusFields() {
    static const std::vector<BonusField> fields = {
        {"Str", &clsBonus::Str, &clsBonus::SetStr},
        {"Con", &clsBonus::Con, &clsBonus::SetCon},
        {"Wis", &clsBonus::Wis, &clsBonus::SetWis},
        {"Intel", &clsBonus::Intel, &clsBonus::SetIntel},
        {"Dex", &clsBonus::Dex, &clsBonus::SetDex},
        {"HP", &clsBonus::HP, &clsBonus::SetHP},
        {"Mana", &clsBonus::Mana, &clsBonus::SetMana},
        {"AttackRating", &clsBonus::AttackRating, &clsBonus::SetAttackRating},
        {"AttackSpeed", &clsBonus::AttackSpeed, &clsBonus::SetAttackSpeed},
        {"Damage", &clsBonus::Damage, &clsBonus::SetDamage},
        {"HPRegen", &clsBonus::HPRegen, &clsBonus::SetHPRegen},
        {"ManaRegen", &clsBonus::ManaRegen, &clsBonus::SetManaRegen},
        {"AC", &clsBonus::AC, &clsBonus::SetAC},
    };
    return fields;
}

TEST(Bonus, EveryModifierStartsAtZeroAndHoldsTheWholeSixteenBitRange) {
    for (const BonusField& f : BonusFields()) {
        clsBonus b;
        EXPECT_EQ(f.get(b), 0) << f.name;
        for (Int16 v : {Int16(-32768), Int16(-1), Int16(32767)}) {
            f.set(b, v);
            EXPECT_EQ(f.get(b), v) << f.name;
        }
        // The other twelve stay untouched.
        for (const BonusField& g : BonusFields()) {
            // This compares addresses rather than names to skip the field that was just set, which
            // works only because both loops walk the one static vector.
            if (&g == &f) continue;
            EXPECT_EQ(g.get(b), 0) << f.name << " leaked into " << g.name;
        }
    }
}

TEST(Bonus, AValueBeyondSixteenBitsIsAnOverflowAndTheModifierKeepsItsValue) {
    for (const BonusField& f : BonusFields()) {
        clsBonus b;
        f.set(b, 12);
        // Each of these lies outside -32768..32767, and num::CInt throws the overflow before the
        // setter is ever reached; reaching ADD_FAILURE would mean such a value got through, and in
        // every case the modifier must still hold 12.
        for (double v : {32768.0, -32769.0, 40000.0}) {
            try {
                f.set(b, num::CInt(v));
                ADD_FAILURE() << f.name << " accepted " << v;
            } catch (const BMError& e) {
                EXPECT_EQ(e.Number(), ErrNum::Overflow);
            }
            EXPECT_EQ(f.get(b), 12) << f.name;
        }
    }
}

TEST(Item, AFreshItemIsBlankWithItsOwnZeroBonusRecord) {
    clsItem it;
    EXPECT_EQ(it.ItemNum(), 0);
    EXPECT_EQ(it.TypeNum(), 0);
    EXPECT_EQ(it.PrefixNum(), 0);
    EXPECT_EQ(it.SuffixNum(), 0);
    EXPECT_EQ(it.Level(), 0);
    EXPECT_EQ(it.CatNum(), 0);
    EXPECT_EQ(it.BaseM(), 0);
    EXPECT_EQ(it.Worth(), 0);
    EXPECT_EQ(it.Equiped(), 0);
    EXPECT_EQ(it.Unique(), 0);
    EXPECT_EQ(it.Useable(), 0);
    EXPECT_EQ(it.Use_Charge(), 0);
    EXPECT_EQ(it.Use_Amount(), 0);
    EXPECT_TRUE(it.LongName().isEmpty());
    EXPECT_TRUE(it.Desc().isEmpty());
    EXPECT_TRUE(it.PrefixDesc().isEmpty());
    EXPECT_TRUE(it.SuffixDesc().isEmpty());
    EXPECT_TRUE(it.Effect_Msg().isEmpty());
    EXPECT_TRUE(it.Use_Msg().isEmpty());
    // A fresh item already owns a bonus record, so callers can reach through Bonuses() without a
    // null check.
    ASSERT_NE(it.Bonuses(), nullptr);
    for (const BonusField& f : BonusFields()) EXPECT_EQ(f.get(*it.Bonuses()), 0) << f.name;
    clsItem other;
    // Two fresh items never share a record, so changing one item's bonuses cannot reach another's.
    EXPECT_NE(it.Bonuses(), other.Bonuses());
}

TEST(Item, HoldersShareOneObjectWhileAValueCopyIsSeparate) {
    auto original = std::make_shared<clsItem>();
    original->SetLongName(QStringLiteral("Rusty Sword"));
    original->SetCatNum(1);
    original->SetBaseM(7);
    original->SetUse_Charge(999);
    original->Bonuses()->SetDamage(3);

    // Two holders of one item see each other's changes.
    std::shared_ptr<clsItem> floor = original;
    floor->SetEquiped(num::True);
    EXPECT_EQ(original->Equiped(), num::True);

    // Copy construction duplicates every field but gives the copy a record of its own with the
    // same values; the later changes on the copy leave the original at Damage 3 and BaseM 7.
    clsItem copy(*original);
    EXPECT_EQ(copy.LongName(), QStringLiteral("Rusty Sword"));
    EXPECT_EQ(copy.BaseM(), 7);
    EXPECT_EQ(copy.Use_Charge(), 999);
    EXPECT_EQ(copy.Equiped(), num::True);
    EXPECT_EQ(copy.Bonuses()->Damage(), 3);
    EXPECT_NE(copy.Bonuses(), original->Bonuses());
    copy.Bonuses()->SetDamage(9);
    copy.SetBaseM(1);
    EXPECT_EQ(original->Bonuses()->Damage(), 3);
    EXPECT_EQ(original->BaseM(), 7);

    // Copy assignment likewise copies the values but never the record pointer.
    clsItem assigned;
    assigned = *original;
    EXPECT_NE(assigned.Bonuses(), original->Bonuses());
    EXPECT_EQ(assigned.Bonuses()->Damage(), 3);
}

TEST(Item, TheBonusRecordCanBeReplacedButNotRemoved) {
    clsItem it;
    auto b = std::make_shared<clsBonus>();
    b->SetAC(-32768);
    it.SetBonuses(b);
    EXPECT_EQ(it.Bonuses(), b);
    EXPECT_EQ(it.Bonuses()->AC(), -32768);
    // Passing nullptr is refused with ObjectVariableNotSet, and the record that was set before
    // stays in place.
    try {
        it.SetBonuses(nullptr);
        ADD_FAILURE() << "an item without a bonus record was accepted";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::ObjectVariableNotSet);
    }
    EXPECT_EQ(it.Bonuses(), b);
}

}  // namespace
