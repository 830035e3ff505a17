// The trading post on the real server: the window's character sells an item
// that a second user (the test's own) buys, collects the price, and buys
// what the second user offers.
#include "loopback_fixture.h"
#include "online/chatcore.h"
#include "online/frmchat.h"
#include "online/frmtrade.h"
#include "trade_fixture.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

void Shot(QWidget* w, const char* name) {
    const QString dir = qEnvironmentVariable("BM_SHOT_DIR");
    if (!dir.isEmpty() && w) w->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

class TradeServerTest : public LoopbackTest {
protected:
    FixtureDb items{tradefx::Content()};
    qint64 brom = 0;
    Int32 sword = 0;

    void SetUp() override {
        LoopbackTest::SetUp();
        Accounts();
        items.Open();
        InstallChat();
        InstallTrade();
        auto p = CurrentPlayer();
        p->SetPlayerNum(-1);
        p->SetGold(100);
        p->SetOnlineID(static_cast<Int32>(Uploaded(QStringLiteral("wren"), QStringLiteral("Aldric"))));
        p->SetPlayerNum(items.Db().Player_Update(p));
        brom = Uploaded(QStringLiteral("ash"), QStringLiteral("Brom"));
        sword = items.Db().Item_Update(items.Db().Item_Make(tradefx::Sword, 1, 1), p);
        p->Add_Inventory_Item(items.Db().Item_Get(sword, p), true);
        items.Db().Player_Update(p);
    }
    QWidget* T() { return FindWindow(QStringLiteral("frmTrade")); }
    template <typename W>
    W* TC(const char* name) {
        return FindControl<W>(T(), QString::fromLatin1(name));
    }
    QString TradeLog() { return T() ? TC<QTextEdit>("lblStatus")->toPlainText() : QString(); }
    bool TradeLogHas(const QString& line) {
        return WaitUntil([&] { return TradeLog().contains(line + QStringLiteral("\n")); });
    }
    void Choose(const char* list, const QString& text) {
        auto* l = TC<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text() == text) l->setCurrentRow(i);
    }
};

TEST_F(TradeServerTest, ASaleIsBoughtByAnotherUserThePriceCollectedAndTheirItemBought) {
    LogInBoth();
    Click("cmdShop");
    ASSERT_NE(T(), nullptr);
    EXPECT_FALSE(W()->isVisible());
    EXPECT_EQ(TC<QLabel>("lblGold")->text(), QStringLiteral("100"));

    Choose("lstInv", QStringLiteral("Sword"));
    EXPECT_EQ(TC<QLabel>("lblMinVal")->text(), QStringLiteral("12"));
    TC<QLineEdit>("txtValue")->setText(QStringLiteral("40"));
    TC<QPlainTextEdit>("txtNotes")->setPlainText(QStringLiteral("Never drawn in anger."));
    TC<QPushButton>("cmdSubmit")->click();
    ASSERT_TRUE(TradeLogHas(QStringLiteral("Item is submitted to the online database."))) << TradeLog().toStdString();
    EXPECT_EQ(CurrentPlayer()->Inventory_Count(), 0);
    EXPECT_TRUE(items.Db().Offered_Items(CurrentPlayer()).empty());

    // The second user finds the sword among the weapons and buys it.
    const QString bromId = QString::number(brom);
    peer.Send(32, {QStringLiteral("1"), bromId});
    const wire::Fields* page = peer.Await(32);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Text(2), QStringLiteral("#S"));
    EXPECT_EQ(page->Text(12), QStringLiteral("Never drawn in anger."));
    peer.Send(35, {bromId, page->Text(10)});
    const wire::Fields* bought = peer.Await(35);
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->Text(2), QStringLiteral("#S1"));
    EXPECT_EQ(bought->Text(3), QString::number(tradefx::Sword));

    // The seller sees it sold and collects the price once.
    TC<QTabWidget>("SSTTrade")->setCurrentIndex(2);
    TC<QPushButton>("cmdRefresh_MyItems")->click();
    ASSERT_TRUE(WaitUntil([&] { return TC<QListWidget>("lstMyItems")->count() == 1 &&
                                       TC<QListWidget>("lstMyItems")->item(0)->text() == QLatin1String("SOLD Sword"); }));
    TC<QListWidget>("lstMyItems")->setCurrentRow(0);
    EXPECT_EQ(TC<QLabel>("lblMyItemSellPrice")->text(), QStringLiteral("40"));
    TC<QPushButton>("cmdReturn")->click();
    ASSERT_TRUE(TradeLogHas(QStringLiteral("Cash recieved for sale.")));
    EXPECT_EQ(TC<QLabel>("lblGold")->text(), QStringLiteral("140"));
    Shot(T(), "trade_sold_and_collected.png");
    TC<QPushButton>("cmdReturn")->click();
    ASSERT_TRUE(TradeLogHas(QStringLiteral("This item has been claimed already.")));
    EXPECT_EQ(items.Db().Player_Get(CurrentPlayer()->PlayerNum())->Gold(), 140);

    // The second user offers a cap; the window's character buys it.
    peer.Send(30, {bromId, QString::number(tradefx::Cap), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                   QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("Fits most heads.")});
    ASSERT_NE(peer.Await(30), nullptr);
    TC<QTabWidget>("SSTTrade")->setCurrentIndex(0);
    TC<QPushButton>("cmdRefreshArmor")->click();
    ASSERT_TRUE(WaitUntil([&] { return TC<QListWidget>("lstArmor")->count() == 1 &&
                                       TC<QListWidget>("lstArmor")->item(0)->text() == QLatin1String("Cap"); }));
    TC<QListWidget>("lstArmor")->setCurrentRow(0);
    EXPECT_TRUE(FindControl<QPlainTextEdit>(T(), QStringLiteral("txtItemInfo"))->toPlainText().contains(
        QStringLiteral("Sold By: Brom\nNOTES: Fits most heads.")));
    TC<QPushButton>("cmdBuy2")->click();
    ASSERT_TRUE(TradeLogHas(QStringLiteral("Item bought.")));
    EXPECT_EQ(TC<QLabel>("lblGold")->text(), QStringLiteral("135"));
    EXPECT_EQ(TC<QListWidget>("lstInv")->item(0)->text(), QStringLiteral("Cap"));
    EXPECT_EQ(items.Db().Player_Get(CurrentPlayer()->PlayerNum())->Inventory_Count(), 1);

    // A private message while only the trading post is open shows in its log.
    peer.Send(14, {QStringLiteral("wren"), QStringLiteral("Enjoy the cap!")});
    ASSERT_TRUE(TradeLogHas(QStringLiteral("Message from ash: Enjoy the cap!")));
    Shot(T(), "trade_post.png");

    TC<QPushButton>("cmdExit")->click();
    EXPECT_TRUE(WaitUntil([&] { return T() == nullptr; }));
    EXPECT_TRUE(W()->isVisible());
}

}  // namespace

namespace {
TEST_F(TradeServerTest, TheServersCloseClosesThePostAndKeepsAPendingSaleOnOffer) {
    LogInBoth();
    Click("cmdShop");
    ASSERT_NE(T(), nullptr);
    // A sale whose answer never comes: the server goes before answering.
    Choose("lstInv", QStringLiteral("Sword"));
    TC<QLineEdit>("txtValue")->setText(QStringLiteral("40"));
    srv->Shutdown();
    TC<QPushButton>("cmdSubmit")->click();
    ASSERT_TRUE(WaitUntil([&] { return T() == nullptr; })) << Log().toStdString();
    EXPECT_TRUE(W()->isVisible());
    EXPECT_TRUE(Log().contains(QStringLiteral("Connection closed successfully.")));
    // Either refused before it left (still carried) or on offer: never both, never neither.
    const bool carried = CurrentPlayer()->Find_Inventory_Item(sword)->ItemNum() == sword;
    EXPECT_NE(carried, !items.Db().Offered_Items(CurrentPlayer()).empty());
}
}  // namespace
