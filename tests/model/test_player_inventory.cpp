/*
 * Tests a character's carried items: the carry limit, refusal of duplicate item numbers, lookups,
 * and the result codes of equipping. Each test builds items with MakeItem and adds them to a
 * player, either the fixture's or one made in the test, then equips, unequips or removes them.
 * Between steps it reads derived figures such as armour, weapon damage, attack rating, bonuses and
 * maximum HP. Those checks show an item's modifiers moving onto the player when it is worn and
 * coming back off when it is unequipped or removed. A miss returns a blank item numbered -1, not
 * null.
 */
#include "model/bmerror.h"
#include "model/item.h"
#include "model/player.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

// Defaults give category 0, which Equip_Item answers with code 2 rather than wearing it, so tests
// that equip pass a category.
std::shared_ptr<clsItem> MakeItem(Int32 num, Int32 cat = 0, Int16 baseM = 0, Int16 level = 1, Int32 type = 500) {
    auto it = std::make_shared<clsItem>();
    it->SetItemNum(num);
    it->SetCatNum(cat);
    it->SetBaseM(baseM);
    it->SetLevel(level);
    it->SetTypeNum(type);
    return it;
}

// A level 1 character with adjusted strength and intelligence 12.
class Inventory : public ::testing::Test {
protected:
    void SetUp() override {
        p.SetStren(12);
        p.SetIntel(12);
        p.SetDex(12);
        p.SetCon(12);
        p.SetLevel(1);
        // Refresh_Stats derives the adjusted figures from the stats just set; later expectations
        // such as AdjHPMax 56 and Damage 1 start from this state.
        p.Refresh_Stats();
    }
    clsPlayer p;
};

TEST_F(Inventory, TheCarryLimitIsAdjustedStrengthPlusTwentyUnlessOverridden) {
    struct Case { Int16 stren; Int16 strBonus; int limit; };
    // Each limit is strength + bonus + 20: 10+0+20 = 30, 10-3+20 = 27, 10+4+20 = 34, and 0-20+20 =
    // 0, where not even one item fits.
    const Case cases[] = {{10, 0, 30}, {10, -3, 27}, {10, 4, 34}, {0, -20, 0}};
    for (const Case& c : cases) {
        clsPlayer q;
        q.SetStren(c.stren);
        q.Bonuses()->SetStr(c.strBonus);
        // Passing false enforces the limit; the true passed below lets the same item in past it.
        for (int i = 1; i <= c.limit; ++i) ASSERT_TRUE(q.Add_Inventory_Item(MakeItem(i), false)) << i;
        auto extra = MakeItem(1000);
        EXPECT_FALSE(q.Add_Inventory_Item(extra, false)) << c.stren << "/" << c.strBonus;
        EXPECT_EQ(q.Inventory_Count(), c.limit);
        // A refused add leaves no trace, so the lookup misses and answers with the blank item.
        EXPECT_EQ(q.Find_Inventory_Item(1000)->ItemNum(), -1);
        EXPECT_TRUE(q.Add_Inventory_Item(extra, true));
        EXPECT_EQ(q.Inventory_Count(), c.limit + 1);
        EXPECT_EQ(q.Find_Inventory_Item(1000), extra);
    }
}

// The duplicate is refused with DuplicateKey even when the limit override is true, and the list
// keeps its single entry.
TEST_F(Inventory, TheSameItemNumberTwiceIsA457AndNothingChanges) {
    ASSERT_TRUE(p.Add_Inventory_Item(MakeItem(7), false));
    try {
        p.Add_Inventory_Item(MakeItem(7), true);
        FAIL() << "a second item 7 was carried";
    } catch (const BMError& e) {
        EXPECT_EQ(e.Number(), ErrNum::DuplicateKey);
    }
    EXPECT_EQ(p.Inventory_Count(), 1);
    EXPECT_EQ(p.Get_All_Inventory_Item().size(), 1u);
}

TEST_F(Inventory, LookupsWalkInTheOrderAddedAndAnswerAMissWithABlank) {
    auto a = MakeItem(10, 0, 0, 1, 77);
    auto b = MakeItem(11, 0, 0, 1, 77);
    auto c = MakeItem(12, 0, 0, 1, 78);
    for (auto& it : {a, b, c}) ASSERT_TRUE(p.Add_Inventory_Item(it, false));
    EXPECT_EQ(p.Find_Inventory_Item(11), b);
    // Two items share type 77, and the type lookup returns a, the one added first.
    EXPECT_EQ(p.Find_Inventory_Item_Type(77), a);
    EXPECT_EQ(p.Find_Inventory_Item_Type(78), c);
    EXPECT_EQ(p.Get_All_Inventory_Item(), (std::vector<std::shared_ptr<clsItem>>{a, b, c}));

    // Every miss returns a non-null blank numbered -1, so callers can read it without a null
    // check.
    for (auto miss : {p.Find_Inventory_Item(99), p.Find_Inventory_Item_Type(99), p.Remove_Inventory_Item(99)}) {
        ASSERT_NE(miss, nullptr);
        EXPECT_EQ(miss->ItemNum(), -1);
    }
    EXPECT_EQ(p.Equip_Item(99), 0);
    EXPECT_FALSE(p.UnEquip_Item(99));
    EXPECT_EQ(p.Inventory_Count(), 3);

    EXPECT_EQ(p.Remove_Inventory_Item(10), a);
    EXPECT_EQ(p.Inventory_Count(), 2);
    // Once a is gone, b is the first item left with type 77.
    EXPECT_EQ(p.Find_Inventory_Item_Type(77), b);
    EXPECT_TRUE(clsPlayer().Get_All_Inventory_Item().empty());
}

// The table's order shows the checks: category 0 gives 2 before level is looked at, a level above
// the allowance gives 3 even for an item already worn, and only then does already equipped give 0;
// success gives 1.
TEST_F(Inventory, EquipCodesAreCheckedInOrder) {
    // Level 1: items up to level 1 + 0 + 15 = 16 may be worn.
    struct Case {
        const char* what;
        Int32 cat;
        Int16 level;
        bool alreadyEquipped;
        Int16 want;
    };
    const Case cases[] = {
        {"category 0 even when its level is too high", 0, 50, false, 2},
        {"level too high even when already equipped", 3, 17, true, 3},
        {"highest level allowed", 3, 16, false, 1},
        {"no level requirement", 3, 999, false, 1},
        {"a fresh object of level 0", 3, 0, false, 1},
        {"already equipped", 3, 5, true, 0},
    };
    for (const Case& c : cases) {
        clsPlayer q;
        q.SetLevel(1);
        auto it = MakeItem(5, c.cat, 0, c.level);
        if (c.alreadyEquipped) it->SetEquiped(num::True);
        q.Add_Inventory_Item(it, false);
        EXPECT_EQ(q.Equip_Item(5), c.want) << c.what;
    }
}

// The cases fit an allowance of level + floor(level / 5) + 15: level 10 allows 10+2+15 = 27, level
// 50 allows 75, level 150 allows 195, and 999 still equips.
TEST_F(Inventory, TheLevelAllowanceGrowsWithTheLevel) {
    struct Case { Int16 level; Int16 itemLevel; Int16 want; };
    const Case cases[] = {{10, 27, 1}, {10, 28, 3}, {10, 999, 1}, {50, 75, 1}, {50, 76, 3}, {150, 195, 1}, {150, 196, 3}};
    for (const Case& c : cases) {
        clsPlayer q;
        q.SetLevel(c.level);
        q.Add_Inventory_Item(MakeItem(1, 2, 0, c.itemLevel), false);
        EXPECT_EQ(q.Equip_Item(1), c.want) << c.level << " / " << c.itemLevel;
    }
}

TEST_F(Inventory, OneItemPerCategory) {
    auto sword = MakeItem(1, 1, 8);
    auto axe = MakeItem(2, 1, 20);
    auto helm = MakeItem(3, 2, 3);
    for (auto& it : {sword, axe, helm}) p.Add_Inventory_Item(it, false);
    ASSERT_EQ(p.Equip_Item(1), 1);
    // Both are category 1; the axe is refused with 0 and stays unflagged, so damage stays the
    // sword's 8.
    EXPECT_EQ(p.Equip_Item(2), 0);
    EXPECT_EQ(axe->Equiped(), 0);
    EXPECT_EQ(p.WeaponDamage(), 8);
    EXPECT_EQ(p.Equip_Item(3), 1);  // another category is free
    ASSERT_TRUE(p.UnEquip_Item(1));
    EXPECT_FALSE(p.UnEquip_Item(1));
    // With the sword off, category 1 is free again and the axe's base of 20 becomes the weapon
    // damage.
    EXPECT_EQ(p.Equip_Item(2), 1);
    EXPECT_EQ(p.WeaponDamage(), 20);
}

TEST_F(Inventory, AWeaponSetsDamageAndUnequippingReturnsToBareHands) {
    auto sword = MakeItem(1, 1, 8);
    sword->Bonuses()->SetAttackRating(15);
    p.Add_Inventory_Item(sword, false);
    ASSERT_EQ(p.Damage(), 1);
    ASSERT_EQ(p.Equip_Item(1), 1);
    EXPECT_EQ(sword->Equiped(), num::True);
    EXPECT_EQ(p.WeaponDamage(), 8);
    // Damage goes from 1 to 11 with an 8-damage weapon, and the attack rating rises from 130 to
    // 145 by the item's bonus of 15.
    EXPECT_EQ(p.Damage(), 11);
    EXPECT_EQ(p.AdjAttackRating(), 145);
    EXPECT_EQ(p.AC(), 1);  // a weapon adds no armour
    ASSERT_TRUE(p.UnEquip_Item(1));
    EXPECT_EQ(sword->Equiped(), 0);
    EXPECT_EQ(p.WeaponDamage(), 0);
    EXPECT_EQ(p.Damage(), 1);
    EXPECT_EQ(p.AdjAttackRating(), 130);
}

// Category 5 with base 5: AC becomes 1 + 5 = 6, and AdjAc adds the item's AC bonus for 8.
TEST_F(Inventory, ArmourAddsItsBaseAndModifiersAndRemovingTakesBothBack) {
    auto mail = MakeItem(4, 5, 5);
    mail->Bonuses()->SetAC(2);
    mail->Bonuses()->SetHP(10);
    mail->Bonuses()->SetStr(-5);
    mail->Bonuses()->SetIntel(-5);
    mail->Bonuses()->SetCon(6);
    p.Add_Inventory_Item(mail, false);
    // A second item keeps the list non-empty, so the count after removal is 1.
    p.Add_Inventory_Item(MakeItem(5), false);
    ASSERT_EQ(p.Equip_Item(4), 1);
    EXPECT_EQ(p.AC(), 6);
    EXPECT_EQ(p.AdjAc(), 8);
    EXPECT_EQ(p.Bonuses()->Str(), -5);
    EXPECT_EQ(p.Bonuses()->Intel(), 0);  // a negative intelligence modifier never applies
    EXPECT_EQ(p.Bonuses()->Con(), 6);
    EXPECT_EQ(p.AdjHPMax(), 59 + 10);  // refreshed: floor(1.18 * 50) plus the item's HP
    EXPECT_EQ(p.Damage(), 1);          // floor((7 * 2.5 / 100 + 0.12 + 1) * 1.1)

    // Removing a worn item returns it unflagged and takes back its base, all its modifiers and the
    // HP bonus in the same step.
    auto back = p.Remove_Inventory_Item(4);
    EXPECT_EQ(back, mail);
    EXPECT_EQ(back->Equiped(), 0);
    EXPECT_EQ(p.Inventory_Count(), 1);
    EXPECT_EQ(p.AC(), 1);
    EXPECT_EQ(p.AdjAc(), 1);
    EXPECT_EQ(p.Bonuses()->Str(), 0);
    EXPECT_EQ(p.Bonuses()->Intel(), 0);
    EXPECT_EQ(p.Bonuses()->Con(), 0);
    EXPECT_EQ(p.AdjHPMax(), 56);
}

// Both items are category 2, yet the loaded one is added while flagged and its modifiers apply at
// once: AC 1 + 4 + 6 = 11, and dexterity bonus 3 + 2 = 5.
TEST_F(Inventory, AnItemThatArrivesEquippedWearsItsModifiersAtOnceEvenOverAnother) {
    auto first = MakeItem(1, 2, 4);
    first->Bonuses()->SetDex(3);
    ASSERT_TRUE(p.Add_Inventory_Item(first, false));
    ASSERT_EQ(p.Equip_Item(1), 1);
    auto loaded = MakeItem(2, 2, 6);
    loaded->Bonuses()->SetDex(2);
    loaded->SetEquiped(num::True);
    ASSERT_TRUE(p.Add_Inventory_Item(loaded, true));
    EXPECT_EQ(p.AC(), 11);
    EXPECT_EQ(p.Bonuses()->Dex(), 5);
    EXPECT_EQ(p.Attack(), 137);  // dexterity 17: floor(1.375 * 100)
}

// A category 0 item that arrives flagged still adds its base: AC 1 + 7 = 8, and unequipping takes
// it back to 1.
TEST_F(Inventory, AnUncategorisedItemThatArrivesEquippedLeavesNoArmourBehind) {
    auto odd = MakeItem(9, 0, 7);
    odd->SetEquiped(num::True);
    p.Add_Inventory_Item(odd, true);
    EXPECT_EQ(p.AC(), 8);
    ASSERT_TRUE(p.UnEquip_Item(9));
    EXPECT_EQ(p.AC(), 1);
}

// 32000 + 1000 passes 32767, so the equip throws and the player's HP bonus is left as it was.
TEST_F(Inventory, AModifierSumPastSixteenBitsIsAnOverflow) {
    p.Bonuses()->SetHP(32000);
    auto ring = MakeItem(1, 7);
    ring->Bonuses()->SetHP(1000);
    p.Add_Inventory_Item(ring, false);
    EXPECT_THROW(p.Equip_Item(1), BMError);
    EXPECT_EQ(p.Bonuses()->HP(), 32000);
}

}  // namespace

namespace {
// Both items are added with the override only so the add itself cannot fail; the second 30000 of
// strength would make 60000, past 16 bits.
TEST_F(Inventory, AnEquipWhoseModifiersOverflowLeavesTheItemUnworn) {
    auto ring = MakeItem(1, 3, 0);
    ring->Bonuses()->SetStr(30000);
    auto amulet = MakeItem(2, 4, 0);
    amulet->Bonuses()->SetStr(30000);
    ASSERT_TRUE(p.Add_Inventory_Item(ring, true));
    ASSERT_TRUE(p.Add_Inventory_Item(amulet, true));
    ASSERT_EQ(p.Equip_Item(1), 1);
    EXPECT_THROW(p.Equip_Item(2), BMError);
    EXPECT_EQ(amulet->Equiped(), 0);  // not flagged: nothing of it was added
    EXPECT_EQ(p.Bonuses()->Str(), 30000);
    EXPECT_FALSE(p.UnEquip_Item(2));  // so nothing is taken away later
    EXPECT_EQ(p.Bonuses()->Str(), 30000);
    EXPECT_TRUE(p.UnEquip_Item(1));
    EXPECT_EQ(p.Bonuses()->Str(), 0);
}
}  // namespace
