// The inventory page in the adventure window: the player's clicks on the
// widgets reach the rules, and the rules' changes show in the widgets.
#include "adventure/frmstart.h"
#include "support/widget_helpers.h"
#include "town/frmbank.h"
#include "town_env.h"

#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

namespace {

using namespace townfx;

TEST(InventoryWindow, ClicksOnThePageEquipAndTheLinesFollow) {
    World w;
    Install_Village_Window();
    frmStart window(w.core);
    const Int32 sword = w.Give(Sword);
    w.Give(Flask);
    auto* inv = FindControl<QListWidget>(&window, QStringLiteral("lstInv"));
    auto* equip = FindControl<QPushButton>(&window, QStringLiteral("cmdEquip"));
    auto* info = FindControl<QTextEdit>(&window, QStringLiteral("txtItemInfo"));
    ASSERT_TRUE(inv && equip && info);
    ASSERT_EQ(inv->count(), 2);

    inv->setCurrentRow(0);  // the player's choice
    EXPECT_EQ(info->toPlainText(),
              QStringLiteral("This item is worth 20 gold\nNo magical effects\nType: Weapon, Damage: Powerful\nLevel: 1"));
    equip->click();
    EXPECT_EQ(inv->item(0)->text(), QStringLiteral("Sword (Equiped)"));
    EXPECT_EQ(inv->currentRow(), 0);  // changed in place, still chosen
    EXPECT_EQ(equip->text(), QStringLiteral("Unequip"));
    EXPECT_EQ(w.Carried(sword)->Equiped(), -1);

    equip->click();
    EXPECT_EQ(inv->item(0)->text(), QStringLiteral("Sword"));
    EXPECT_EQ(equip->text(), QStringLiteral("Equip"));

    FindControl<QPushButton>(&window, QStringLiteral("cmdDrop"))->click();
    ASSERT_EQ(inv->count(), 1);
    EXPECT_EQ(inv->item(0)->text(), QStringLiteral("Flask"));
    EXPECT_EQ(inv->currentRow(), 0);
}

}  // namespace
