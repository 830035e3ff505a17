// The shop in the adventure window, clicked as a player clicks.
#include "adventure/frmstart.h"
#include "shop_env.h"
#include "support/widget_helpers.h"

#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>

namespace {

using shopfx::Shop;
const QString kShop = QStringLiteral("lstShop");
const QString kInv = QStringLiteral("lstInv");

// The item pane describes the chosen line of the inventory list. A sale,
// a purchase and a buy-back rebuild the list with no line chosen: the pane
// then describes nothing, least of all the item it showed before.
TEST_F(Shop, TheItemPaneFollowsTheInventoryListThroughSalesAndPurchases) {
    frmStart window(core);
    window.show();
    StockThreeWares();
    SetPurse(300, 0);
    auto* shop = FindControl<QListWidget>(&window, kShop);
    auto* inv = FindControl<QListWidget>(&window, kInv);
    auto* pane = FindControl<QTextEdit>(&window, QStringLiteral("txtItemInfo"));
    auto* tabs = FindControl<QTabWidget>(&window, QStringLiteral("TabMain"));
    ASSERT_TRUE(shop && inv && pane && tabs);
    const auto clickRow = [](QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found[0]).center());
    };
    const auto click = [&window](const char* name) { LeftClick(FindControl<QWidget>(&window, QString::fromLatin1(name))); };
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());

    const auto buy = [&](const char* ware) {
        clickRow(shop, QString::fromLatin1(ware));
        boxes.Answer(box::Answer::Yes);
        click("cmdBuy");
    };
    buy("Club");
    buy("Knife");
    ASSERT_GT(Carried(QStringLiteral("Knife")), 0);
    clickRow(inv, QStringLiteral("Knife"));
    ASSERT_TRUE(pane->toPlainText().startsWith(QStringLiteral("This item is worth 7 gold"))) << pane->toPlainText().toStdString();

    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a purchase", [&] { buy("Wand"); }},
        {"a sale", [&] {
             clickRow(inv, QStringLiteral("Knife"));
             boxes.Answer(box::Answer::Yes);
             click("cmdSell");
             ASSERT_EQ(Carried(QStringLiteral("Knife")), -1);
         }},
        {"a buy-back", [&] {
             clickRow(inv, QStringLiteral("Club"));
             buy("Knife");
             ASSERT_GT(Carried(QStringLiteral("Knife")), 0);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        if (inv->currentRow() < 0) {
            EXPECT_EQ(pane->toPlainText(), QString());
        } else {
            const auto item = player->Find_Inventory_Item(inv->currentItem()->data(Qt::UserRole).toInt());
            EXPECT_TRUE(pane->toPlainText().startsWith(QStringLiteral("This item is worth %1 gold")
                                                           .arg(static_cast<qint64>(item->Worth() / 2))));
        }
    }
}

}  // namespace
