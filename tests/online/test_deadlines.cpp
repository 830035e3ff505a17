// The online window against a stand-in server that takes the connection and
// then leaves a request unanswered: every request that holds the pages (or
// the trading post's Submit) ends at the connection's deadline with one line
// that says what is known, and lets go of what it held. The deadline is
// scripted: the test runs the time-out itself once the request has arrived.
#include "datastore/bmdb.h"
#include "model/onlinestate.h"
#include "online/frmtrade.h"
#include "online/onlinesettings.h"
#include "online/uploadcore.h"
#include "online/tradecore.h"
#include "protocol/codes.h"
#include "silent_server.h"
#include "support/scripted_boxes.h"
#include "window_fixture.h"
#include "wire_peer.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace codes = wire::codes;

namespace {

class DeadlineTest : public OnlineWindowTest {
protected:
    std::unique_ptr<SilentServer> server;
    ScriptedBoxes boxes;  // a transfer left waiting is told in a box as the window goes
    int timeOut = 0;

    void SetUp() override {
        OnlineWindowTest::SetUp();
        onlinesettings::SetDefaultKey(QString());
        onlinesettings::SetServerAddress(QStringLiteral("127.0.0.1"));
        InstallTrade();
        // Only the test's own call ends a wait; a real 10 seconds never comes.
        timeOut = Online().Timer1.interval();
        Online().Timer1.setInterval(kHangLimitMs);
    }
    void TearDown() override {
        End();
        Online().Timer1.setInterval(timeOut);
        onlinesettings::SetServerAddress(QString());
        onlinesettings::SetServerPort(onlinesettings::DefaultPort);
    }
    // A stand-in of its own, a character of its own and the window anew.
    void Begin() {
        server = std::make_unique<SilentServer>();
        ASSERT_TRUE(server->Listen());
        onlinesettings::SetServerPort(server->Port());
        Trade().Reset();
        InstallTrade();
        auto p = std::make_shared<clsPlayer>();
        p->SetPlayerName(QStringLiteral("Aldric"));
        p->SetPlayerNum(fixture.Db().Player_Update(p));
        CurrentPlayer() = p;
        W()->show();
    }
    void End() {
        if (frmUpload::Exists()) W()->close();
        server.reset();
    }
    void Type(int box, const QString& text) { TypeKeys(C<QLineEdit>(QStringLiteral("txtInfo(%1)").arg(box)), text); }
    void SubmitLogin() {
        Click("cmdLogin");
        Type(6, QStringLiteral("wren"));
        Type(7, QStringLiteral("secret1"));
        Click("cmdSubmitLogin");
    }
    void LogIn() {
        server->AnswerLogin();
        SubmitLogin();
        ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
    }
    bool PagesOpen() { return C<QGroupBox>(QStringLiteral("frIntro(3)"))->isEnabled(); }
    QWidget* Post() { return FindWindow(QStringLiteral("frmTrade")); }
    QString PostLog() {
        QWidget* t = Post();
        return t ? FindControl<QTextEdit>(t, QStringLiteral("lblStatus"))->toPlainText() : QString();
    }
    QPushButton* PostSubmit() { return FindControl<QPushButton>(Post(), QStringLiteral("cmdSubmit")); }
    // The loaded character online, carrying a club, at the trading post with
    // the club chosen and priced.
    void OfferClub() {
        InstallTrade();
        auto p = CurrentPlayer();
        p->SetOnlineID(57);
        auto club = fixture.Db().Item_Make(10, 1, 1);
        club->SetItemNum(fixture.Db().Item_Update(club, p));
        p->Add_Inventory_Item(fixture.Db().Item_Get(club->ItemNum(), p), true);
        fixture.Db().Player_Update(p);
        Click("cmdShop");
        ASSERT_NE(Post(), nullptr);
        ClickRow(FindControl<QListWidget>(Post(), QStringLiteral("lstInv")), 0);
        TypeKeys(FindControl<QLineEdit>(Post(), QStringLiteral("txtValue")), QStringLiteral("5"));
        LeftClick(PostSubmit());
    }
};

TEST_F(DeadlineTest, EachRequestThatHoldsThePageEndsWithItsLineAtTheDeadline) {
    const QString unloggedEnd = QStringLiteral("\nDisconnected.\n");
    struct Case {
        const char* what;
        std::function<void()> ask;  // up to the request the server leaves unanswered
        int unanswered;
        QString line;
        bool holdsPages;  // the pages are locked until the answer
        bool inPost;      // the line is the trading post's
        std::function<void()> then;
    };
    const Case cases[] = {
        {"the login", [this] { SubmitLogin(); }, codes::kLogin,
         QStringLiteral("The server did not answer the login in time: you are not logged in. Please try again later."),
         false, false,
         [&, this] {
             EXPECT_TRUE(Log().endsWith(unloggedEnd)) << Log().toStdString();
             EXPECT_FALSE(Online().Is_Connected());
             EXPECT_EQ(LoggedIn, num::False);
         }},
        {"a new user",
         [this] {
             Click("cmdNew");
             Type(0, QStringLiteral("wren"));
             Type(1, QStringLiteral("secret1"));
             Type(2, QStringLiteral("secret1"));
             Type(4, QStringLiteral("wren@example.org"));
             Click("cmdSubmitNew");
         },
         codes::kNewUser,
         QStringLiteral("The server did not answer the new user in time: it is not known whether the user was "
                        "created. Try to log in with it later."),
         false, false,
         [&, this] {
             EXPECT_TRUE(Log().endsWith(unloggedEnd)) << Log().toStdString();
             EXPECT_FALSE(Online().Is_Connected());
         }},
        {"an upload",
         [this] {
             LogIn();
             Click("cmdUpload");
         },
         codes::kUploadCharacter,
         QStringLiteral("The online server did not answer the upload: it is not known whether the character was "
                        "stored there. Upload it again later."),
         true, false, [this] { EXPECT_TRUE(PagesOpen()); }},
        {"Upload for Transfer",
         [this] {
             server->answers[codes::kTransferCheck] = {QStringLiteral("#S")};
             LogIn();
             Click("cmdTransfer");
             ASSERT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("you may proceed.")); }));
             Click("cmdTransfer");
         },
         codes::kTransferUpload,
         QStringLiteral("The online server did not answer the transfer of Aldric in time. Aldric stays in the data "
                        "file, marked as sent, and cannot be played until its answer comes or your next login as "
                        "wren settles it."),
         true, false,
         [this] {
             EXPECT_TRUE(PagesOpen());
             EXPECT_TRUE(fixture.Db().TransferStateOf(CurrentPlayer()->PlayerNum())->Marked());
             // Marked, it may already be on the server: it does not trade.
             InstallTrade();
             Click("cmdShop");
             EXPECT_EQ(Post(), nullptr);
             EXPECT_TRUE(Log().endsWith(
                 QStringLiteral("Aldric waits for the online server to settle its transfer: it cannot trade until "
                                "then. Log in online as wren to settle it.\n")))
                 << Log().toStdString();
         }},
        {"a retrieval",
         [this] {
             LogIn();
             Click("cmdRetrieve");
         },
         codes::kTransferRetrieveKept,
         QStringLiteral("The online server did not answer the retrieval: nothing was received, and the character "
                        "stays waiting on the server. Retrieve it again later."),
         false, false, [this] { EXPECT_TRUE(PagesOpen()); }},
        {"the listings a sale first asks for",
         [this] {
             LogIn();
             OfferClub();
         },
         codes::kTradeOwnListings,
         QStringLiteral("The online server did not send your listings in time: nothing was sold."), false, true,
         [this] {
             EXPECT_TRUE(PostSubmit()->isEnabled());
             EXPECT_EQ(CurrentPlayer()->Inventory_Count(), 1);
             EXPECT_TRUE(fixture.Db().Offered_Items(CurrentPlayer()).empty());
         }},
        {"a sale",
         [this] {
             server->answers[codes::kTradeOwnListings] = {QStringLiteral("#S"), QStringLiteral("0")};
             LogIn();
             OfferClub();
         },
         codes::kTradeSubmit,
         QStringLiteral("The online server did not answer the sale in time: the item stays on offer until its "
                        "answer comes or your next visit to the trading post settles it."),
         false, true,
         [this] {
             EXPECT_TRUE(PostSubmit()->isEnabled());
             EXPECT_EQ(fixture.Db().Offered_Items(CurrentPlayer()).size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        c.ask();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitUntil([&] { return server->Got(c.unanswered); })) << Log().toStdString();
        const auto log = [&] { return c.inPost ? PostLog() : Log(); };
        EXPECT_FALSE(log().contains(c.line));
        // An upload and a transfer hold the pages, a sale the post's Submit.
        EXPECT_EQ(PagesOpen(), !c.holdsPages);
        if (c.inPost) {
            EXPECT_FALSE(PostSubmit()->isEnabled());
        }
        Online().Timer1_Timer();
        EXPECT_EQ(log().count(c.line), 1) << log().toStdString();
        c.then();
        // Told once: a second time-out says nothing more.
        Online().Timer1_Timer();
        EXPECT_EQ(log().count(c.line), 1);
        End();
    }
}

}  // namespace
