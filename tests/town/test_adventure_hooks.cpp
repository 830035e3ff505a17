#include "model/globals.h"
#include "town_env.h"

namespace {

using namespace townfx;
const QString kInv = QStringLiteral("lstInv");
const QString kRoomItems = QStringLiteral("cmbRoomItems");

// The adventure reaches the inventory only through the installed hooks and
// handler keys, as the window's controls fire them.
TEST(AdventureHooks, PickingUpDroppingAndEquippingRunThroughTheCore) {
    World w;
    auto sword = w.db.Item_Make(Sword, 1, 1);
    MapRooms[1]->Item_Add(sword);
    w.core.Fill_Room_Items(MapRooms[1]);
    w.core.Fire(QStringLiteral("cmdGetItem"), QStringLiteral("Click"));
    EXPECT_EQ(w.LastLine(), QStringLiteral("You pick up a Sword."));
    EXPECT_EQ(w.Texts(kInv), QStringList{"Sword"});
    EXPECT_EQ(w.Texts(kRoomItems), QStringList{"Nothing"});
    ASSERT_EQ(w.Rows().size(), 1u);
    const Int32 num = w.Rows()[0].first;

    w.Select(kInv, num);  // the list's click shows the item and sets the caption
    EXPECT_TRUE(w.controls.Text(QStringLiteral("txtItemInfo")).contains(QStringLiteral("Damage: Powerful")));
    w.core.Fire(kInv, QStringLiteral("DblClick"));
    EXPECT_EQ(w.Texts(kInv), QStringList{"Sword (Equiped)"});
    EXPECT_EQ(w.controls.Caption(QStringLiteral("cmdEquip")), QStringLiteral("Unequip"));

    w.core.Fire(QStringLiteral("cmdDrop"), QStringLiteral("Click"));
    EXPECT_EQ(w.LastLine(), QStringLiteral("You drop a Sword on the ground."));
    EXPECT_EQ(w.Texts(kRoomItems), QStringList{"Sword"});
    EXPECT_EQ(w.player->WeaponDamage(), 0);
    EXPECT_TRUE(w.Rows().empty());

    // A full pack leaves the item on the floor and stores nothing.
    w.Overload(30);
    w.core.Fire(QStringLiteral("cmdGetItem"), QStringLiteral("Click"));
    EXPECT_EQ(w.LastLine(), QStringLiteral("Your inventory full."));
    EXPECT_EQ(MapRooms[1]->ItemCount(), 1);
    EXPECT_TRUE(w.Rows().empty());
}

TEST(AdventureHooks, AnErrorInAHandlerIsOneRedLineAndTheGameGoesOn) {
    World w;
    w.Give(Flask);
    w.Select(QStringLiteral("lstUseable"), 1);
    w.player->SetRoom(nullptr);
    auto item = w.Carried(1);
    item->SetUse_Effect(100);  // peeking needs a room
    w.core.Fire(QStringLiteral("cmdUse"), QStringLiteral("Click"));
    ASSERT_FALSE(w.core.LogLines().empty());
    EXPECT_TRUE(w.LastLine().startsWith(QStringLiteral("Error 91")));
    EXPECT_EQ(item->Use_Charge(), 3);
}

}  // namespace
