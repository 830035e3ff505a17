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
    // Logs in and opens the post, which settles what earlier sales left on offer.
    void VisitAndSettle() {
        LogIn();
        Click("cmdShop");
        ASSERT_NE(T(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return items.Db().Offered_Items(CurrentPlayer()).empty(); }))
            << TradeLog().toStdString();
    }
    // The program ends and the next run loads the character from the file.
    void Restart() {
        const Int32 num = CurrentPlayer()->PlayerNum();
        Trade().Reset();
        items.Open();
        CurrentPlayer() = items.Db().Player_Get(num);
        ASSERT_TRUE(CurrentPlayer());
    }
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
    LeftClick(TC<QPushButton>("cmdSubmit"));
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
    LeftClick(TC<QPushButton>("cmdRefresh_MyItems"));
    ASSERT_TRUE(WaitUntil([&] { return TC<QListWidget>("lstMyItems")->count() == 1 &&
                                       TC<QListWidget>("lstMyItems")->item(0)->text() == QLatin1String("SOLD Sword"); }));
    TC<QListWidget>("lstMyItems")->setCurrentRow(0);
    EXPECT_EQ(TC<QLabel>("lblMyItemSellPrice")->text(), QStringLiteral("40"));
    LeftClick(TC<QPushButton>("cmdReturn"));
    ASSERT_TRUE(TradeLogHas(QStringLiteral("Cash recieved for sale.")));
    EXPECT_EQ(TC<QLabel>("lblGold")->text(), QStringLiteral("140"));
    Shot(T(), "trade_sold_and_collected.png");
    LeftClick(TC<QPushButton>("cmdReturn"));
    ASSERT_TRUE(TradeLogHas(QStringLiteral("This item has been claimed already.")));
    EXPECT_EQ(items.Db().Player_Get(CurrentPlayer()->PlayerNum())->Gold(), 140);

    // The second user offers a cap; the window's character buys it.
    peer.Send(30, {bromId, QString::number(tradefx::Cap), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                   QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("Fits most heads.")});
    ASSERT_NE(peer.Await(30), nullptr);
    TC<QTabWidget>("SSTTrade")->setCurrentIndex(0);
    LeftClick(TC<QPushButton>("cmdRefreshArmor"));
    ASSERT_TRUE(WaitUntil([&] { return TC<QListWidget>("lstArmor")->count() == 1 &&
                                       TC<QListWidget>("lstArmor")->item(0)->text() == QLatin1String("Cap"); }));
    TC<QListWidget>("lstArmor")->setCurrentRow(0);
    EXPECT_TRUE(FindControl<QPlainTextEdit>(T(), QStringLiteral("txtItemInfo"))->toPlainText().contains(
        QStringLiteral("Sold By: Brom\nNOTES: Fits most heads.")));
    LeftClick(TC<QPushButton>("cmdBuy2"));
    ASSERT_TRUE(TradeLogHas(QStringLiteral("Item bought.")));
    EXPECT_EQ(TC<QLabel>("lblGold")->text(), QStringLiteral("135"));
    EXPECT_EQ(TC<QListWidget>("lstInv")->item(0)->text(), QStringLiteral("Cap"));
    EXPECT_EQ(items.Db().Player_Get(CurrentPlayer()->PlayerNum())->Inventory_Count(), 1);

    // A private message while only the trading post is open shows in its log.
    peer.Send(14, {QStringLiteral("wren"), QStringLiteral("Enjoy the cap!")});
    ASSERT_TRUE(TradeLogHas(QStringLiteral("Message from ash: Enjoy the cap!")));
    Shot(T(), "trade_post.png");

    LeftClick(TC<QPushButton>("cmdExit"));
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
    LeftClick(TC<QPushButton>("cmdSubmit"));
    ASSERT_TRUE(WaitUntil([&] { return T() == nullptr; })) << Log().toStdString();
    EXPECT_TRUE(W()->isVisible());
    EXPECT_TRUE(Log().contains(QStringLiteral("The connection to the server was lost.")));
    // Either refused before it left (still carried) or on offer: never both, never neither.
    const bool carried = CurrentPlayer()->Find_Inventory_Item(sword)->ItemNum() == sword;
    EXPECT_NE(carried, !items.Db().Offered_Items(CurrentPlayer()).empty());
}
}  // namespace

#include <QTcpServer>
#include <memory>
#include <sys/socket.h>

namespace {

// Stands between the game and the server: passes on what each side sends
// or drops it, and ends the game's side as a closing server or a broken
// line would. Dropping is the current connection's: from the moment it is
// asked, everything of that connection in that direction is dropped, also
// what is still under way when the test goes on; the next connection
// passes everything again.
class Relay : public QObject {
public:
    explicit Relay(quint16 serverPort) : target_(serverPort) {
        listener_.listen(QHostAddress::LocalHost, 0);
        connect(&listener_, &QTcpServer::newConnection, this, [this] {
            game_ = listener_.nextPendingConnection();
            server_ = new QTcpSocket(this);
            server_->connectToHost(QHostAddress::LocalHost, target_);
            line_ = std::make_shared<Line>();
            connect(game_, &QTcpSocket::readyRead, this, [g = game_, s = server_, line = line_] {
                const QByteArray d = g->readAll();
                if (!line->dropToServer) s->write(d);
            });
            connect(server_, &QTcpSocket::readyRead, this, [g = game_, s = server_, line = line_] {
                const QByteArray d = s->readAll();
                if (!line->dropToGame) g->write(d);
            });
            connect(game_, &QTcpSocket::disconnected, server_, &QTcpSocket::disconnectFromHost);
        });
    }
    quint16 Port() const { return listener_.serverPort(); }
    // The server side closes the game's connection (broken: with a reset).
    void EndGameSide(bool broken) {
        if (!game_) return;
        if (broken) {
            const linger hard{1, 0};
            ::setsockopt(static_cast<int>(game_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            game_->abort();
        } else {
            game_->disconnectFromHost();
        }
        server_->disconnectFromHost();
        game_ = nullptr;
    }
    // Drops what the game sends on the current connection, or what the
    // server sends to it.
    void DropToServer() { line_->dropToServer = true; }
    void DropToGame() { line_->dropToGame = true; }

private:
    struct Line {
        bool dropToServer = false, dropToGame = false;
    };
    std::shared_ptr<Line> line_ = std::make_shared<Line>();
    quint16 target_;
    QTcpServer listener_;
    QTcpSocket* game_ = nullptr;
    QTcpSocket* server_ = nullptr;
};

int RowOf(QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return i;
    return -1;
}
// A list that has just got the focus: its first row is current, not selected.
void Focus(QListWidget* list) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(list, &in);
}

class TradeEndsTest : public TradeServerTest {
protected:
    std::unique_ptr<Relay> relay;
    qint64 aldric = 0;
    Int32 cap = 0;

    void SetUp() override {
        TradeServerTest::SetUp();
        relay = std::make_unique<Relay>(srv->Port());
        onlinesettings::SetServerPort(relay->Port());
        aldric = CurrentPlayer()->OnlineID();
        auto p = CurrentPlayer();
        cap = items.Db().Item_Update(items.Db().Item_Make(tradefx::Cap, 1, 1), p);
        p->Add_Inventory_Item(items.Db().Item_Get(cap, p), true);
        items.Db().Player_Update(p);
    }
    qint64 List(qint64 seller, Int32 type, qint64 price, qint64 cat) {
        server::ListingRow l;
        l.sellerId = seller;
        l.typeNum = type;
        l.prefixNum = l.suffixNum = 1;
        l.price = price;
        l.catNum = cat;
        l.posted = QStringLiteral("2026-01-01 10:00 UTC");
        return store.AddListing(l);
    }
    void Tab(int index) { TC<QTabWidget>("SSTTrade")->setCurrentIndex(index); }
    // Fills a list by its Refresh button and clicks the row of that text.
    void Pick(const char* refresh, const char* list, const QString& text) {
        LeftClick(TC<QPushButton>(refresh));
        auto* l = TC<QListWidget>(list);
        ASSERT_TRUE(WaitUntil([&] { return RowOf(l, text) >= 0; })) << list << " " << TradeLog().toStdString();
        ClickRow(l, RowOf(l, text));
    }
    // Offers the carried item of that name, buys the weapon or armour
    // listing of that name, and reclaims the own listing of that name.
    void TradeEachKind(const QString& sell, const QString& price, bool weapon, const QString& buy,
                       const QString& reclaim) {
        ClickRow(TC<QListWidget>("lstInv"), RowOf(TC<QListWidget>("lstInv"), sell));
        TC<QLineEdit>("txtValue")->setText(price);
        LeftClick(TC<QPushButton>("cmdSubmit"));
        Tab(weapon ? 1 : 0);
        Pick(weapon ? "cmdRefreshWeapons" : "cmdRefreshArmor", weapon ? "lstWeapons" : "lstArmor", buy);
        LeftClick(TC<QPushButton>(weapon ? "cmdBuyItem" : "cmdBuy2"));
        Tab(2);
        Pick("cmdRefresh_MyItems", "lstMyItems", reclaim);
        LeftClick(TC<QPushButton>("cmdReturn"));
    }
    // Back to the start for the next case: the post closed and logged off,
    // the listings gone, the character carrying a sword and a cap and 100
    // gold again.
    void StartOver() {
        LeftClick(TC<QPushButton>("cmdExit"));
        Click("cmdLogOff");
        store.Conn().Execute(QStringLiteral("DELETE FROM listings"));
        auto p = CurrentPlayer();
        for (const auto& i : p->Get_All_Inventory_Item()) {
            p->Remove_Inventory_Item(i->ItemNum());
            items.Db().Item_Delete(i->ItemNum(), p);
        }
        for (const Int32 type : {tradefx::Sword, tradefx::Cap}) {
            const Int32 n = items.Db().Item_Update(items.Db().Item_Make(type, 1, 1), p);
            p->Add_Inventory_Item(items.Db().Item_Get(n, p), true);
        }
        p->SetGold(100);
        items.Db().Player_Update(p);
    }
    QStringList Carried() {
        QStringList out;
        for (const auto& i : items.Db().Player_Get(CurrentPlayer()->PlayerNum())->Get_All_Inventory_Item())
            out << i->LongName();
        out.sort();
        return out;
    }
    // The server's listings by state: unsold ones of the window's character,
    // and those sold to it.
    QStringList OpenListings() {
        QStringList out;
        for (const auto& l : store.OwnListings(aldric))
            if (l.state == server::ListingState::Unsold) out << QString::number(l.typeNum);
        out.sort();
        return out;
    }
};

TEST_F(TradeEndsTest, EveryItemAndCoinIsAccountedForHoweverTheConnectionEnds) {
    enum class End { LogOff, ServerCloses, Broken, PostClosed };
    struct Case {
        End end;
        bool reached;  // the server did the three trades before the connection ended
        const char* name;
    } cases[] = {
        {End::LogOff, true, "log off, done"},         {End::LogOff, false, "log off, never arrived"},
        {End::ServerCloses, true, "server closes, done"}, {End::ServerCloses, false, "server closes, never arrived"},
        {End::Broken, true, "broken, done"},          {End::Broken, false, "broken, never arrived"},
        {End::PostClosed, true, "post closed"},
    };
    const QString swordName = QStringLiteral("Sword"), capName = QStringLiteral("Cap"), flask = QStringLiteral("Flask"),
                  crown = QStringLiteral("Crown");
    const QString swordNum = QString::number(tradefx::Sword), capNum = QString::number(tradefx::Cap);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brom offers a sword for 7 and a crown for 5; Aldric has two flasks on offer.
        const qint64 bromSword = List(brom, tradefx::Sword, 7, 1);
        const qint64 bromCrown = List(brom, tradefx::Crown, 5, 2);
        List(aldric, tradefx::Flask, 9, 0);
        List(aldric, tradefx::Flask, 9, 0);
        LogIn();
        Click("cmdShop");
        ASSERT_NE(T(), nullptr);

        // The first round's answers are lost (but for the closed post's).
        Tab(1);
        Pick("cmdRefreshWeapons", "lstWeapons", swordName);
        Tab(2);
        Pick("cmdRefresh_MyItems", "lstMyItems", flask);
        if (c.end != End::PostClosed) c.reached ? relay->DropToGame() : relay->DropToServer();
        ClickRow(TC<QListWidget>("lstInv"), RowOf(TC<QListWidget>("lstInv"), swordName));
        TC<QLineEdit>("txtValue")->setText(QStringLiteral("40"));
        LeftClick(TC<QPushButton>("cmdSubmit"));
        Tab(1);
        if (c.end == End::PostClosed) {
            LeftClick(TC<QPushButton>("cmdBuyItem"));
            Tab(2);
            LeftClick(TC<QPushButton>("cmdReturn"));
            // Closed before the answers: they come to the closed post.
            LeftClick(TC<QPushButton>("cmdExit"));
            ASSERT_TRUE(WaitUntil([&] { return T() == nullptr; }));
            ASSERT_TRUE(WaitUntil([&] { return Carried().count(flask) == 1 && Carried().count(swordName) == 1; }))
                << Carried().join(',').toStdString();
            Click("cmdLogOff");
        } else {
            LeftClick(TC<QPushButton>("cmdBuyItem"));
            Tab(2);
            LeftClick(TC<QPushButton>("cmdReturn"));
            if (c.reached)
                ASSERT_TRUE(WaitUntil([&] {
                    const auto s = store.Listing(bromSword);
                    return s && s->state == server::ListingState::Sold && OpenListings().contains(swordNum) &&
                           store.OwnListings(aldric).size() == 2;
                }));
            else
                WaitUntil([] { return false; }, 50);
            if (c.end == End::LogOff) {
                LeftClick(TC<QPushButton>("cmdExit"));
                Click("cmdLogOff");
            } else {
                relay->EndGameSide(c.end == End::Broken);
                ASSERT_TRUE(WaitUntil([&] { return T() == nullptr && W()->VisiblePage() != 3; })) << Log().toStdString();
            }
        }
        EXPECT_EQ(CurrentPlayer()->Gold(), 93);

        // A new connection: the post settles what was left, then one more
        // trade of each kind is answered.
        LogIn();
        Click("cmdShop");
        ASSERT_NE(T(), nullptr);
        // The sword offered comes back unless it was listed.
        ASSERT_TRUE(WaitUntil([&] { return Carried().count(flask) == 1 && Carried().count(swordName) == (c.reached ? 1 : 2); }))
            << Carried().join(',').toStdString() << TradeLog().toStdString();
        TradeEachKind(capName, QStringLiteral("3"), false, crown, flask);
        ASSERT_TRUE(WaitUntil([&] { return TradeLog().contains(QStringLiteral("Item returned to player inventory.\n")) &&
                                           Carried().count(flask) == 2; }))
            << Carried().join(',').toStdString() << TradeLog().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return Carried().count(crown) == 1; })) << TradeLog().toStdString();

        // Aldric's sword either came back (never listed) or is listed, once;
        // his cap is listed; he holds Brom's sword and crown and both flasks,
        // paid 12 gold, once.
        QStringList carried = Carried();
        const bool swordListed = OpenListings().contains(swordNum);
        EXPECT_EQ(swordListed, c.reached) << carried.join(',').toStdString();
        QStringList expected = {crown, flask, flask, swordName};
        if (!swordListed) expected << swordName;
        expected.sort();
        EXPECT_EQ(carried, expected);
        QStringList open = {capNum};
        if (swordListed) open << swordNum;
        open.sort();
        EXPECT_EQ(OpenListings(), open);
        EXPECT_TRUE(items.Db().Offered_Items(CurrentPlayer()).empty());
        const auto stored = items.Db().Player_Get(CurrentPlayer()->PlayerNum());
        EXPECT_EQ(stored->Gold() + stored->BankGold(), 88);
        EXPECT_EQ(CurrentPlayer()->Gold(), 88);
        for (const qint64 id : {bromSword, bromCrown})
            EXPECT_EQ(store.Listing(id)->state, server::ListingState::Sold);
        if (c.end == End::Broken) Shot(T(), "trade_after_broken_connection.png");

        StartOver();
    }
}

// A purchase or a reclaim whose answer was lost, then the program ends: the
// next run's first visit asks again, and what was asked for comes once.
TEST_F(TradeEndsTest, APurchaseOrReclaimWhoseAnswerWasLostIsSettledAfterARestart) {
    enum class Kind { Buy, ReclaimItem, ReclaimPrice };
    struct Case {
        Kind kind;
        bool reached;  // the server did the trade before the connection ended
        bool goneMeanwhile;  // the listing was sold to another before the next visit
        const char* name;
        int swords, flasks;  // carried at the end (a cap and the own sword besides)
        Int32 gold;
    } cases[] = {
        {Kind::Buy, true, false, "purchase done", 2, 0, 93},
        {Kind::Buy, false, false, "purchase never arrived", 2, 0, 93},
        {Kind::Buy, false, true, "purchase never arrived, sold meanwhile", 1, 0, 100},
        {Kind::ReclaimItem, true, false, "reclaim of an item done", 1, 1, 100},
        {Kind::ReclaimItem, false, false, "reclaim of an item never arrived", 1, 1, 100},
        {Kind::ReclaimPrice, true, false, "reclaim of a price done", 1, 0, 109},
        {Kind::ReclaimPrice, false, false, "reclaim of a price never arrived", 1, 0, 109},
    };
    const QString swordName = QStringLiteral("Sword"), flask = QStringLiteral("Flask");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 bromSword = List(brom, tradefx::Sword, 7, 1);
        const qint64 own = List(aldric, tradefx::Flask, 9, 0);
        if (c.kind == Kind::ReclaimPrice) store.MarkSold(own, brom, QStringLiteral("2026-01-02 10:00 UTC"));
        LogIn();
        Click("cmdShop");
        ASSERT_NE(T(), nullptr);
        const bool buy = c.kind == Kind::Buy;
        Tab(buy ? 1 : 2);
        if (buy)
            Pick("cmdRefreshWeapons", "lstWeapons", swordName);
        else
            Pick("cmdRefresh_MyItems", "lstMyItems",
                 c.kind == Kind::ReclaimPrice ? QStringLiteral("SOLD Flask") : flask);
        c.reached ? relay->DropToGame() : relay->DropToServer();
        LeftClick(TC<QPushButton>(buy ? "cmdBuyItem" : "cmdReturn"));
        if (c.reached)
            ASSERT_TRUE(WaitUntil([&] {
                return buy ? store.Listing(bromSword)->state == server::ListingState::Sold
                           : store.Listing(own)->state == server::ListingState::Closed;
            }));
        else
            WaitUntil([] { return false; }, 50);
        LeftClick(TC<QPushButton>("cmdExit"));
        Click("cmdLogOff");

        // The program ends; the next run loads the character from the file.
        const Int32 num = CurrentPlayer()->PlayerNum();
        Restart();
        if (HasFatalFailure()) return;
        EXPECT_EQ(CurrentPlayer()->Gold(), buy ? 93 : 100);  // the price paid stays paid
        EXPECT_EQ(items.Db().Trades_Waiting(CurrentPlayer()).size(), 1u);
        if (c.goneMeanwhile) store.MarkSold(bromSword, 999, QStringLiteral("2026-01-02 10:00 UTC"));

        LogIn();
        Click("cmdShop");
        ASSERT_NE(T(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return items.Db().Trades_Waiting(CurrentPlayer()).empty(); }))
            << TradeLog().toStdString();
        // Once more: nothing is left to ask, nothing more comes.
        LeftClick(TC<QPushButton>("cmdExit"));
        ASSERT_TRUE(WaitUntil([&] { return T() == nullptr; }));
        Click("cmdShop");
        ASSERT_NE(T(), nullptr);
        WaitUntil([] { return false; }, 50);
        const QStringList carried = Carried();
        EXPECT_EQ(carried.count(swordName), c.swords) << carried.join(',').toStdString() << TradeLog().toStdString();
        EXPECT_EQ(carried.count(flask), c.flasks) << carried.join(',').toStdString();
        EXPECT_EQ(carried.count(QStringLiteral("Cap")), 1);
        const auto stored = items.Db().Player_Get(num);
        EXPECT_EQ(stored->Gold() + stored->BankGold(), c.gold);
        EXPECT_EQ(CurrentPlayer()->Gold(), c.gold);
        EXPECT_EQ(store.Listing(bromSword)->buyerId, c.goneMeanwhile ? 999 : buy ? aldric : 0);

        StartOver();
    }
}

// A sale of a sword beside a sword the character listed before (unsold, or
// sold with its price waiting), on the real server: its request lost before
// the server stored it or its answer lost after; the next visit, after a
// new login or a restart, finds the sword carried or listed, exactly once,
// and the older listing as it was.
TEST_F(TradeEndsTest, ASaleBesideAnAlikeListingIsNeverLostOrKeptTwice) {
    const QString swordName = QStringLiteral("Sword");
    for (const bool oldSold : {false, true})
        for (const bool stored : {false, true})
            for (const bool restart : {false, true}) {
                SCOPED_TRACE(std::string(oldSold ? "sold" : "unsold") + (stored ? ", stored" : ", not stored") +
                             (restart ? ", restart" : ", new login"));
                const qint64 older = List(aldric, tradefx::Sword, 30, 1);
                if (oldSold) store.MarkSold(older, brom, QStringLiteral("2026-01-02 10:00 UTC"));
                const server::ListingRow before = *store.Listing(older);
                LogIn();
                Click("cmdShop");
                ASSERT_NE(T(), nullptr);
                Tab(2);
                Pick("cmdRefresh_MyItems", "lstMyItems", oldSold ? QStringLiteral("SOLD Sword") : swordName);
                ClickRow(TC<QListWidget>("lstInv"), RowOf(TC<QListWidget>("lstInv"), swordName));
                TC<QLineEdit>("txtValue")->setText(QStringLiteral("40"));
                stored ? relay->DropToGame() : relay->DropToServer();
                LeftClick(TC<QPushButton>("cmdSubmit"));
                if (stored)
                    ASSERT_TRUE(WaitUntil([&] { return store.OwnListings(aldric).size() == 2; }));
                else
                    WaitUntil([] { return false; }, 50);
                ASSERT_EQ(items.Db().Offered_Items(CurrentPlayer()).size(), 1u);
                LeftClick(TC<QPushButton>("cmdExit"));
                Click("cmdLogOff");
                if (restart) Restart();
                if (HasFatalFailure()) return;
                VisitAndSettle();
                if (HasFatalFailure()) return;
                int newListings = 0;
                for (const auto& l : store.OwnListings(aldric))
                    if (l.id != older && l.typeNum == tradefx::Sword) ++newListings;
                EXPECT_EQ(newListings, stored ? 1 : 0);
                EXPECT_EQ(Carried().count(swordName), stored ? 0 : 1) << Carried().join(',').toStdString();
                EXPECT_EQ(CurrentPlayer()->Find_Inventory_Item_Type(tradefx::Sword)->TypeNum() == tradefx::Sword,
                          !stored);
                const server::ListingRow after = *store.Listing(older);
                EXPECT_EQ(after.state, before.state);
                EXPECT_EQ(after.sold, before.sold);
                StartOver();
            }
}

TEST_F(TradeEndsTest, ClickingTheCurrentRowOfEachListShowsItsDetails) {
    List(brom, tradefx::Sword, 7, 1);
    List(brom, tradefx::Cap, 5, 2);
    List(aldric, tradefx::Flask, 9, 0);
    LogIn();
    Click("cmdShop");
    ASSERT_NE(T(), nullptr);
    auto* info = TC<QPlainTextEdit>("txtItemInfo");
    struct Case {
        int tab;
        const char* refresh;
        const char* list;
        const char* label;
        const char* shown;
    } cases[] = {
        {0, "cmdRefreshArmor", "lstArmor", "lblArmorPrice", "5"},
        {1, "cmdRefreshWeapons", "lstWeapons", "lblWeaponPrice", "7"},
        {2, "cmdRefresh_MyItems", "lstMyItems", "lblMyItemSellPrice", "9"},
        {-1, nullptr, "lstInv", "lblMinVal", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        auto* l = TC<QListWidget>(c.list);
        if (c.refresh) {
            Tab(c.tab);
            LeftClick(TC<QPushButton>(c.refresh));
            ASSERT_TRUE(WaitUntil([&] { return l->count() == 1 && l->item(0)->text() != QLatin1String("Nothing"); }));
        }
        info->clear();
        Focus(l);
        ASSERT_EQ(l->currentRow(), 0);
        ClickRow(l, 0);
        EXPECT_EQ(TC<QLabel>(c.label)->text(), QString::fromLatin1(c.shown));
        EXPECT_FALSE(info->toPlainText().isEmpty());
        // The row already chosen, clicked again, shows it again.
        info->clear();
        ClickRow(l, 0);
        EXPECT_FALSE(info->toPlainText().isEmpty());
    }
    // The minimum checked is the chosen sword's (worth 25), not the label's.
    TC<QLabel>("lblMinVal")->clear();
    TC<QLineEdit>("txtValue")->setText(QStringLiteral("1"));
    LeftClick(TC<QPushButton>("cmdSubmit"));
    EXPECT_TRUE(TradeLogHas(QStringLiteral("You must select a price that is greater then the minimum value.")));
    EXPECT_EQ(CurrentPlayer()->Find_Inventory_Item(sword)->ItemNum(), sword);
    // Nothing chosen: refused with a line.
    TC<QListWidget>("lstInv")->clearSelection();
    LeftClick(TC<QPushButton>("cmdSubmit"));
    EXPECT_TRUE(TradeLogHas(QStringLiteral("Please Select at Item")));
    EXPECT_TRUE(items.Db().Offered_Items(CurrentPlayer()).empty());
}

}  // namespace

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <csignal>

namespace {

// The server program itself on the test's store, killed with -9 in the
// middle of sales.
class TradeKillTest : public TradeServerTest {
protected:
    QProcess proc;

    void SetUp() override {
        TradeServerTest::SetUp();
        // The store the in-process server made is the program's from here.
        srv.reset();
        store.Close();
    }
    void TearDown() override {
        Stop(SIGTERM);
        TradeServerTest::TearDown();
    }
    QString Data() { return dir.filePath(QStringLiteral("server.db")); }
    void Start() {
        proc.setProcessChannelMode(QProcess::MergedChannels);
        // The longest login deadline: a slow machine closes no connection.
        proc.start(QStringLiteral(BM_BINARY_DIR "/brindlemoor-server"),
                   {"--listen", "127.0.0.1", "--port", "0", "--data", Data(), "--login-deadline", "86400"});
        ASSERT_TRUE(proc.waitForStarted(kHangLimitMs));
        static const QRegularExpression re(QStringLiteral("Listening on \\S+ port (\\d+)"));
        QByteArray out;
        ASSERT_TRUE(WaitUntil([&] {
            out += proc.readAll();
            return re.match(QString::fromLocal8Bit(out)).hasMatch();
        }));
        onlinesettings::SetServerPort(static_cast<quint16>(re.match(QString::fromLocal8Bit(out)).captured(1).toUInt()));
    }
    void Stop(int sig) {
        if (proc.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(proc.processId()), sig);
        proc.waitForFinished(kHangLimitMs);
    }
    // Reads the program's store while it is stopped.
    template <typename F>
    void WithStore(F f) {
        server::Store s;
        s.Open(Data());
        f(s);
        s.Close();
    }
};

// Sales of a sword beside a sword listed before, the server killed in the
// middle of each: after it starts again, and after the game starts again on
// half the rounds, the sword is carried or listed, exactly once.
TEST_F(TradeKillTest, ASaleBesideAnAlikeListingSurvivesTheServerKilledAtAnyMoment) {
    const QString swordName = QStringLiteral("Sword");
    qint64 older = 0;
    const qint64 aldric = CurrentPlayer()->OnlineID();
    WithStore([&](server::Store& s) {
        server::ListingRow l;
        l.sellerId = aldric;
        l.typeNum = tradefx::Sword;
        l.prefixNum = l.suffixNum = 1;
        l.price = 30;
        l.catNum = 1;
        l.posted = QStringLiteral("2026-01-01 10:00 UTC");
        older = s.AddListing(l);
    });
    QRandomGenerator rng(35);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Start();
        if (HasFatalFailure()) return;
        LogIn();
        Click("cmdShop");
        ASSERT_NE(T(), nullptr);
        TC<QTabWidget>("SSTTrade")->setCurrentIndex(2);
        LeftClick(TC<QPushButton>("cmdRefresh_MyItems"));
        ASSERT_TRUE(WaitUntil([&] { return TC<QListWidget>("lstMyItems")->count() >= 1 &&
                                           TC<QListWidget>("lstMyItems")->item(0)->text() == swordName; }));
        Choose("lstInv", swordName);
        TC<QLineEdit>("txtValue")->setText(QStringLiteral("40"));
        // Every other round the server is held before the request comes and
        // never reads it; the others kill it at any moment: while the
        // request is stored, or after the answer went.
        const bool held = round % 2 == 0;
        if (held) ::kill(static_cast<pid_t>(proc.processId()), SIGSTOP);
        LeftClick(TC<QPushButton>("cmdSubmit"));
        WaitUntil([] { return false; }, held ? 20 : static_cast<int>(rng.bounded(30)));
        Stop(SIGKILL);
        ASSERT_TRUE(WaitUntil([&] { return T() == nullptr && W()->VisiblePage() != 3; })) << Log().toStdString();
        if (round % 4 >= 2) Restart();
        if (HasFatalFailure()) return;

        Start();
        if (HasFatalFailure()) return;
        VisitAndSettle();
        if (HasFatalFailure()) return;
        LeftClick(TC<QPushButton>("cmdExit"));
        Click("cmdLogOff");
        Stop(SIGTERM);
        const bool carried = CurrentPlayer()->Find_Inventory_Item_Type(tradefx::Sword)->TypeNum() == tradefx::Sword;
        EXPECT_EQ(items.Db().Player_Get(CurrentPlayer()->PlayerNum())->Inventory_Count(), carried ? 1 : 0);
        WithStore([&](server::Store& s) {
            int listed = 0;
            for (const auto& l : s.OwnListings(aldric))
                if (l.id != older) ++listed;
            EXPECT_EQ(listed + (carried ? 1 : 0), 1);
            EXPECT_EQ(s.Listing(older)->state, server::ListingState::Unsold);
            // The next round sells a carried sword again.
            s.Conn().Execute(QStringLiteral("DELETE FROM listings WHERE id <> ?"), {older});
        });
        if (!carried) {
            auto p = CurrentPlayer();
            const Int32 n = items.Db().Item_Update(items.Db().Item_Make(tradefx::Sword, 1, 1), p);
            p->Add_Inventory_Item(items.Db().Item_Get(n, p), true);
            items.Db().Player_Update(p);
        }
    }
}

}  // namespace
