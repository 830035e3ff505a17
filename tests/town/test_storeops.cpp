/*
 * Checks how items enter and leave a character's pack: the stored Item rows, the carried objects
 * read back from them, and the inventory and usable lists, whose item data hold item numbers.
 * World builds the store and the character. Give adds an item of a type and returns its number, -2
 * for a full pack or -1 after a reported error. SeedRow writes a raw row and requeries the cached
 * record set so the store sees it before the next add. Failures must leave rows, pack and lists as
 * they were, with one message box.
 */
#include "datastore/faultpoint.h"
#include "support/datastore_peek.h"
#include "town_env.h"

namespace {

using namespace townfx;
const QString kInv = QStringLiteral("lstInv");
const QString kUse = QStringLiteral("lstUseable");

// The row has prefix and suffix 1, is not equipped and has no charge. The player argument picks
// which character owns the row.
void SeedRow(World& w, Int32 num, Int32 player, Int32 type) {
    w.db.Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                       "Equiped, Use_Charge) VALUES (?, ?, 1, 1, ?, 0, 0)"),
                        {num, type, player});
    DataStorePeek(w.db).rsItem.Requery();
}

TEST(StoreOperations, TheCarryLimitIsAdjustedStrengthPlusTwenty) {
    struct Case {
        int carried;
        Int32 result;
    };
    // 29 carried items take numbers 1 to 29, so the cap is stored as 30. With 30 carried it is
    // refused with -2, which puts the limit at 30.
    for (const Case c : {Case{29, 30}, Case{30, -2}}) {
        SCOPED_TRACE(c.carried);
        World w;
        for (int i = 0; i < c.carried; ++i) ASSERT_GT(w.Give(Rock), 0);
        const auto rows = w.Rows();
        EXPECT_EQ(w.Give(Cap), c.result);
        EXPECT_EQ(w.Rows().size(), rows.size() + (c.result > 0 ? 1u : 0u));
        EXPECT_EQ(w.player->Inventory_Count(), c.carried + (c.result > 0 ? 1 : 0));
        EXPECT_EQ(w.boxes.Count(), 0u);  // a full pack is no error
    }
}

TEST(StoreOperations, AnAddedItemIsTheStoredRowReadBackAndListedInBothLists) {
    World w;
    SeedRow(w, 40, 2, Rock);  // another character's row sets the next number
    auto potion = w.db.Item_Make(Flask, 1, 1);
    potion->SetItemNum(-1);
    const Int32 num = Inventory().Add_Player_Item(potion);
    // The new number is one past the highest row of any character: 40 + 1 = 41.
    EXPECT_EQ(num, 41);
    EXPECT_EQ(potion->ItemNum(), -1);  // the caller's object is left alone
    const auto carried = w.Carried(41);
    // The carried item is a new object read back from the stored row.
    EXPECT_NE(carried, potion);
    EXPECT_EQ(carried->TypeNum(), Flask);
    EXPECT_EQ(w.Rows(), (std::vector<std::pair<Int32, Int32>>{{41, Flask}}));
    EXPECT_EQ(w.Data(kInv), std::vector<Int32>{41});
    EXPECT_EQ(w.Data(kUse), std::vector<Int32>{41});
    potion->SetUse_Charge(0);  // later changes never reach the carried item
    // The carried item keeps its charge of 3.
    EXPECT_EQ(carried->Use_Charge(), 3);
}

TEST(StoreOperations, ItemNumbersBeyondSixteenBitsAreAddedListedAndRemoved) {
    World w;
    // Seeding 40000 pushes the next number to 40001, past the signed 16-bit range, for the add,
    // the list data and the removal.
    SeedRow(w, 40000, 2, Rock);
    const Int32 num = w.Give(Flask);
    ASSERT_EQ(num, 40001);
    EXPECT_EQ(w.Data(kInv), std::vector<Int32>{40001});
    EXPECT_EQ(w.Data(kUse), std::vector<Int32>{40001});
    EXPECT_TRUE(Inventory().Remove_Player_Item(40001));
    // An emptied pack leaves one placeholder row with item data -1.
    EXPECT_EQ(w.Data(kInv), std::vector<Int32>{-1});
    EXPECT_TRUE(w.Rows().empty());
}

TEST(StoreOperations, AFailureAfterTheRowIsStoredKeepsNothing) {
    struct Case {
        const char* what;
        bool faultHook;
    };
    for (const Case c : {Case{"a fault right after storing", true}, Case{"an item number carried twice", false}}) {
        SCOPED_TRACE(c.what);
        World w;
        // The cap takes number 1, so the next row would get 2.
        ASSERT_EQ(w.Give(Cap), 1);
        if (c.faultHook) {
            SetFaultHook([](const char* at) {
                if (QString::fromLatin1(at) == QStringLiteral("Add_Player_Item.stored")) throw BMError::Overflow();
            });
        } else {
            // A carried item without a row holds the number the next row gets.
            auto ghost = w.db.Item_Make(Rock, 1, 1);
            ghost->SetItemNum(2);
            w.player->Add_Inventory_Item(ghost, false);
        }
        const auto inventory = w.player->Get_All_Inventory_Item();
        EXPECT_EQ(w.Give(Sword), -1);
        // The hook is cleared right after the failing add so nothing later in the test is hit.
        SetFaultHook({});
        EXPECT_EQ(w.Rows(), (std::vector<std::pair<Int32, Int32>>{{1, Cap}}));
        EXPECT_EQ(w.player->Get_All_Inventory_Item(), inventory);
        // The sword's damage was never applied.
        EXPECT_EQ(w.player->WeaponDamage(), 0);
        ASSERT_EQ(w.boxes.Count(), 1u);
        EXPECT_EQ(w.boxes.Last().text, c.faultHook ? QStringLiteral("6 - Overflow") : QStringLiteral("457 - This key is already associated with an element of this collection"));
    }
}

TEST(StoreOperations, AnOverflowingLimitIsReportedAndStoresNothing) {
    World w;
    w.player->Bonuses()->SetStr(32767);  // AdjStr itself leaves 16 bits
    EXPECT_EQ(w.Give(Cap), -1);
    EXPECT_TRUE(w.Rows().empty());
    ASSERT_EQ(w.boxes.Count(), 1u);
    EXPECT_EQ(w.boxes.Last().text, QStringLiteral("6 - Overflow"));
}

TEST(StoreOperations, RemovingALineSelectsTheClassicNeighbour) {
    struct Case {
        int removed;  // position among three carried flasks
        std::vector<Int32> left;
        int selected;
    };
    const Case cases[] = {{0, {2, 3}, 0}, {1, {1, 3}, 0}, {2, {1, 2}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        World w;
        for (int i = 0; i < 3; ++i) w.Give(Flask);
        // The flasks take numbers 1 to 3, so removing position r removes item r + 1. The selection
        // starts on the third line and moves to max(r - 1, 0), giving 0, 0 and 1.
        w.controls.SetListIndex(kInv, 2);
        EXPECT_TRUE(Inventory().Remove_Player_Item(c.removed + 1));
        for (const QString& l : {kInv, kUse}) {
            EXPECT_EQ(w.Data(l), c.left) << l.toStdString();
            EXPECT_EQ(w.controls.ListIndex(l), c.selected) << l.toStdString();
        }
        EXPECT_EQ(w.Rows().size(), 2u);
        // The new selection of the inventory list shows its item.
        EXPECT_TRUE(w.controls.Text(QStringLiteral("txtItemInfo")).startsWith(QStringLiteral("This item is worth 2 gold")));
    }
}

TEST(StoreOperations, EmptiedListsShowTheirPlaceholders) {
    World w;
    EXPECT_EQ(w.Texts(kInv), QStringList{QStringLiteral("None")});  // rebuilt empty
    const Int32 flask = w.Give(Flask);
    // Removing the only item replaces the empty pack's None with Nothing in both lists.
    EXPECT_TRUE(Inventory().Remove_Player_Item(flask));
    for (const QString& l : {kInv, kUse}) {
        EXPECT_EQ(w.Texts(l), QStringList{QStringLiteral("Nothing")}) << l.toStdString();
        EXPECT_EQ(w.Data(l), std::vector<Int32>{-1}) << l.toStdString();
        EXPECT_EQ(w.controls.ListIndex(l), 0) << l.toStdString();
    }
    // A non-usable item leaves the quick list as it stands.
    const Int32 flask2 = w.Give(Flask);
    // A cap is not usable, so it is listed only in the inventory, and removing it leaves the quick
    // list and its selection alone.
    const Int32 cap = w.Give(Cap);
    w.controls.SetListIndex(kUse, 0);
    EXPECT_TRUE(Inventory().Remove_Player_Item(cap));
    EXPECT_EQ(w.Data(kUse), std::vector<Int32>{flask2});
    EXPECT_EQ(w.controls.ListIndex(kUse), 0);
}

TEST(StoreOperations, RemovingAnUncarriedNumberChangesNothing) {
    World w;
    SeedRow(w, 7, 1, Rock);  // a row of the character that is not carried
    const Int32 cap = w.Give(Cap);
    const QStringList inv = w.Texts(kInv), use = w.Texts(kUse);
    // Neither the uncarried row 7 nor -1 is removed. Both calls return false and change no row or
    // list.
    EXPECT_FALSE(Inventory().Remove_Player_Item(7));
    EXPECT_FALSE(Inventory().Remove_Player_Item(-1));
    EXPECT_EQ(w.Rows(), (std::vector<std::pair<Int32, Int32>>{{7, Rock}, {cap, Cap}}));
    EXPECT_EQ(w.Texts(kInv), inv);
    EXPECT_EQ(w.Texts(kUse), use);
}

TEST(StoreOperations, RemovingAnEquippedWeaponTakesItsDamageOffFirst) {
    World w;
    const Int32 sword = w.Give(Sword);
    // Equipping returns 1 and puts the sword's 320 damage on the character.
    ASSERT_EQ(w.player->Equip_Item(sword), 1);
    ASSERT_EQ(w.player->WeaponDamage(), 320);
    const auto item = w.Carried(sword);
    EXPECT_TRUE(Inventory().Remove_Player_Item(sword));
    EXPECT_EQ(w.player->WeaponDamage(), 0);
    // The held pointer shows the item was unequipped before its row was deleted.
    EXPECT_EQ(item->Equiped(), 0);
    EXPECT_TRUE(w.Rows().empty());
}

}  // namespace
