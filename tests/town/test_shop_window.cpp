// The shop in the adventure window, clicked as a player clicks.
#include "adventure/frmstart.h"
#include "model/contentrows.h"
#include "shop_env.h"
#include "support/widget_helpers.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <iterator>
#include <vector>

namespace {

using shopfx::Shop;
// Object names of the shop's wares list and the player's inventory list.
const QString kShop = QStringLiteral("lstShop");
const QString kInv = QStringLiteral("lstInv");

// The item pane describes the chosen line of the inventory list. A sale,
// a purchase and a buy-back rebuild the list with no line chosen: the pane
// then describes nothing, least of all the item it showed before.
TEST_F(Shop, TheItemPaneFollowsTheInventoryListThroughSalesAndPurchases) {
    // A real, shown window, so the mouse clicks land on visible widgets.
    frmStart window(core);
    window.show();
    StockThreeWares();
    SetPurse(300, 0);
    auto* shop = FindControl<QListWidget>(&window, kShop);
    auto* inv = FindControl<QListWidget>(&window, kInv);
    auto* pane = FindControl<QTextEdit>(&window, QStringLiteral("txtItemInfo"));
    auto* tabs = FindControl<QTabWidget>(&window, QStringLiteral("TabMain"));
    ASSERT_TRUE(shop && inv && pane && tabs);
    // Exactly one line may start with the text, so a name that matches two lines stops the test.
    // The click goes to the centre of that line.
    const auto clickRow = [](QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found[0]).center());
    };
    const auto click = [&window](const char* name) { LeftClick(FindControl<QWidget>(&window, QString::fromLatin1(name))); };
    // Clicks tab index 1 of TabMain, as a player would, before any list is used.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());

    // The Yes answer is queued before Buy is clicked, so the confirmation box is answered.
    const auto buy = [&](const char* ware) {
        clickRow(shop, QString::fromLatin1(ware));
        boxes.Answer(box::Answer::Yes);
        click("cmdBuy");
    };
    buy("Club");
    buy("Knife");
    ASSERT_GT(Carried(QStringLiteral("Knife")), 0);
    clickRow(inv, QStringLiteral("Knife"));
    // The figure is half the item's Worth, the same rule the loop checks below.
    ASSERT_TRUE(pane->toPlainText().startsWith(QStringLiteral("This item is worth 7 gold"))) << pane->toPlainText().toStdString();

    // Each step names an action. After it, the loop checks the pane against whatever line the
    // rebuilt list has chosen.
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a purchase", [&] { buy("Wand"); }},
        {"a sale", [&] {
             clickRow(inv, QStringLiteral("Knife"));
             boxes.Answer(box::Answer::Yes);
             click("cmdSell");
             // -1 means no Knife is left after the sale.
             ASSERT_EQ(Carried(QStringLiteral("Knife")), -1);
         }},
        {"a buy-back", [&] {
             // Club is chosen first, so a line is selected before the Knife is bought back and the
             // list is rebuilt.
             clickRow(inv, QStringLiteral("Club"));
             buy("Knife");
             ASSERT_GT(Carried(QStringLiteral("Knife")), 0);
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // With no line chosen, the pane must be empty. Otherwise it describes the chosen item at
        // half its Worth: a Worth of 15 shows 7, by integer division.
        if (inv->currentRow() < 0) {
            EXPECT_EQ(pane->toPlainText(), QString());
        } else {
            // Each inventory line keeps its item number in UserRole.
            const auto item = player->Find_Inventory_Item(inv->currentItem()->data(Qt::UserRole).toInt());
            EXPECT_TRUE(pane->toPlainText().startsWith(QStringLiteral("This item is worth %1 gold")
                                                           .arg(static_cast<qint64>(item->Worth() / 2))));
        }
    }
}

// The apothecary offers every potion of its table, and only those: each has
// its option on the Apothecary page, apart from the others and the Buy
// button, and choosing it and Buy Potion sells that potion at its price.
TEST_F(Shop, TheApothecaryOffersEveryPotionOfItsTable) {
    frmStart window(core);
    window.show();
    StockThreeWares();
    auto* tabs = FindControl<QTabWidget>(&window, QStringLiteral("tabStore"));
    auto* buy = FindControl<QPushButton>(&window, QStringLiteral("cmdBuyPotion"));
    ASSERT_TRUE(tabs && buy);
    // Clicks tab index 1 of tabStore to bring up the page holding the potion options.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
    // The Buy button's parent is taken as the Apothecary page, and every option must sit on it.
    QWidget* page = buy->parentWidget();
    ASSERT_TRUE(page->isVisible());
    // Starts with Buy's rectangle, so each option is checked against Buy and against every option
    // placed before it.
    std::vector<QRect> taken{buy->geometry()};
    for (int i = 0; i < static_cast<int>(std::size(contentrows::kPotions)); ++i) {
        const contentrows::Potion& p = contentrows::kPotions[static_cast<std::size_t>(i)];
        const QString label = QString::fromLatin1(p.Label());
        SCOPED_TRACE(label.toStdString());
        // Option i, named optPotion(i), must carry the label of kPotions[i].
        auto* option = FindControl<QRadioButton>(&window, Ctl(QStringLiteral("optPotion"), i));
        ASSERT_TRUE(option);
        EXPECT_EQ(option->text(), label);
        EXPECT_EQ(option->parentWidget(), page);
        EXPECT_TRUE(option->isVisible());
        EXPECT_TRUE(page->rect().contains(option->geometry()));
        for (const QRect& other : taken) EXPECT_FALSE(option->geometry().intersects(other));
        taken.push_back(option->geometry());

        // A purse of exactly the price makes a gold of 0 afterwards prove the full price was
        // taken.
        SetPurse(p.price, 0);
        LeftClick(option);
        ASSERT_TRUE(option->isChecked());
        // The log is cleared so LastLine can only be this purchase.
        ClearLog();
        LeftClick(buy);
        EXPECT_EQ(LastLine(), QStringLiteral("You purchased a ") + label + QStringLiteral(" from the Apothecary."));
        EXPECT_EQ(player->Gold(), 0);
        EXPECT_EQ(player->Find_Inventory_Item_Type(p.type)->TypeNum(), p.type);
    }
    // Every option was already matched to a table row, so an equal count leaves no room for extra
    // options on the page.
    EXPECT_EQ(page->findChildren<QRadioButton*>().size(), std::ssize(contentrows::kPotions));
}

}  // namespace
