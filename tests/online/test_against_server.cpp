// The online window against the real server on a loopback port: register,
// log in, change the details, the server's close, and a peer that keeps
// sending while a handler waits.
#include "loopback_fixture.h"
#include "online/frmchat.h"
#include "shell/frmmain.h"
#include "support/scripted_boxes.h"
#include <QGroupBox>
#include <QListWidget>
#include "datastore/bmdb.h"
#include "model/onlinestate.h"
#include "model/player.h"
#include "online/frmupload.h"
#include "online/onlinesettings.h"
#include "online/uploadcore.h"
#include "online/socketcontrol.h"
#include "online_fakes.h"
#include "server/onlineserver.h"
#include "server/passwords.h"
#include "server/store.h"
#include "shell/mdlmain.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Adds typing, registration and login helpers on top of the loopback fixture; the window, the
// server and its store come from LoopbackTest's SetUp.
class AgainstServerTest : public LoopbackTest {
protected:
    // Sets the text directly, with no key events. The tests use boxes 0 to 5 on the new-user page,
    // 6 and 7 on the login page, and 31 to 35 on the edit page.
    void Type(int box, const QString& text) { C<QLineEdit>(QStringLiteral("txtInfo(%1)").arg(box))->setText(text); }
    // The trailing newline is added, so a multi-line argument matches several closing lines of the
    // log at once. The result is false if WaitUntil gives up first.
    bool LogEndsWith(const QString& line) {
        return WaitUntil([&] { return Log().endsWith(line + QStringLiteral("\n")); });
    }

    // The password goes into boxes 1 and 2 so that the confirmation matches. This only submits;
    // callers wait on the log for the outcome.
    void Register(const QString& name, const QString& password) {
        Click("cmdNew");
        Type(0, name);
        Type(1, password);
        Type(2, password);
        Type(3, QStringLiteral("Wren Ash"));
        Type(4, QStringLiteral("wren@example.org"));
        Type(5, QStringLiteral("31"));
        C<QPlainTextEdit>(QStringLiteral("txtBio"))->setPlainText(QStringLiteral("Keeps bees."));
        Click("cmdSubmitNew");
    }
    void LogIn(const QString& name, const QString& password) {
        // cmdLogin is clicked only when the login page (2) is not already showing. A refused login
        // leaves page 2 up with what was typed, so a retry goes straight to typing.
        if (W()->VisiblePage() != 2) Click("cmdLogin");
        Type(6, name);
        Type(7, password);
        Click("cmdSubmitLogin");
    }
};

TEST_F(AgainstServerTest, APlayerRegistersLogsInEditsAndLogsOff) {
    Register(QStringLiteral("wren"), QStringLiteral("secret1"));
    // Registration closes its own connection, so "Disconnected." follows the creation line. The
    // page then returns to 0 with the typed name cleared.
    ASSERT_TRUE(LogEndsWith(QStringLiteral("New User Created, please log in.\nDisconnected.")));
    EXPECT_EQ(W()->VisiblePage(), 0);
    EXPECT_TRUE(C<QLineEdit>(QStringLiteral("txtInfo(0)"))->text().isEmpty());

    LogIn(QStringLiteral("wren"), QStringLiteral("secret1"));
    // Page 3 is the logged-in page; on failure the whole log is printed.
    ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("Login successful, Welcome.\nWelcome to the Brindlemoor online service.\n"
                                              "Users Logged In: 1\nCurrent Top Player: \nnone\n")));
    EXPECT_EQ(C<QLabel>(QStringLiteral("txtCharacterName"))->text(), QStringLiteral("Aldric"));
    EXPECT_EQ(LoggedIn, num::True);
    // The login's answer carries a 16-character session key, under which the edit below travels.
    EXPECT_EQ(SessionKey.size(), 16);

    // The edit travels under the session key; a wrong old password is refused.
    Click("cmdEditUser");
    // Box 31 is the old password. Refusing it keeps the edit page (4) open for a second try.
    Type(31, QStringLiteral("wrong"));
    Click("cmdSubmitEdit");
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Password Incorrect.")));
    EXPECT_EQ(W()->VisiblePage(), 4);
    Type(31, QStringLiteral("secret1"));
    // Boxes 32 and 33 take the new password twice; box 35 takes the new address.
    Type(32, QStringLiteral("newpass9"));
    Type(33, QStringLiteral("newpass9"));
    Type(35, QStringLiteral("wren@moor.example"));
    Click("cmdSubmitEdit");
    ASSERT_TRUE(LogEndsWith(QStringLiteral("User Successfully Updated.")));
    EXPECT_EQ(W()->VisiblePage(), 3);

    Click("cmdLogOff");
    // The program's own close is not taken for the server's.
    WaitUntil([] { return false; }, 200);
    EXPECT_TRUE(Log().endsWith(QStringLiteral("User Successfully Updated.\nDisconnected.\n")));
    EXPECT_EQ(W()->VisiblePage(), 0);
    EXPECT_EQ(LoggedIn, num::False);
    // The next login starts only after the server has counted the logoff.
    ASSERT_TRUE(WaitUntil([&] { return srv->LoggedInCount() == 0; }));

    // The new password is the one in force.
    LogIn(QStringLiteral("wren"), QStringLiteral("newpass9"));
    ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
}

TEST_F(AgainstServerTest, RefusalsLeaveThePageWithWhatWasTyped) {
    Register(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Disconnected.")));
    // The second registration reuses the name, so the server refuses it. Page 1 stays up with the
    // name still typed.
    Register(QStringLiteral("wren"), QStringLiteral("secret2"));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Failed to create new user, select another user name.\nDisconnected.")));
    EXPECT_EQ(W()->VisiblePage(), 1);
    EXPECT_EQ(C<QLineEdit>(QStringLiteral("txtInfo(0)"))->text(), QStringLiteral("wren"));

    // This leaves the new-user page; LogIn then clicks cmdLogin because page 2 is not showing.
    Click("cmdCloseNew");
    LogIn(QStringLiteral("wren"), QStringLiteral("nottheone"));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Wrong user name or password.\nDisconnected.")));
    EXPECT_EQ(W()->VisiblePage(), 2);
    EXPECT_EQ(C<QLineEdit>(QStringLiteral("txtInfo(6)"))->text(), QStringLiteral("wren"));
}

// The page and the server hold to one limit: a name one character too long
// is refused by the page with its own line before anything is sent (the
// server would answer it as "taken"), the longest allowed one is created.
TEST_F(AgainstServerTest, TheNewUserPageRefusesANameTheServerWouldRefuse) {
    // Exactly one character over the limit, as 469 asserts, so "longest" is exactly
    // wire::kUserNameMax characters long.
    const QString tooLong = QStringLiteral("abcdefghijklmnopqrstu");  // 21
    const QString longest = tooLong.left(wire::kUserNameMax);
    ASSERT_EQ(tooLong.size(), wire::kUserNameMax + 1);
    LeftClick(C<QPushButton>(QStringLiteral("cmdNew")));
    auto* name = C<QLineEdit>(QStringLiteral("txtInfo(0)"));
    TypeKeys(name, tooLong);
    // The field holds all 21 typed characters, so the refusal that follows comes from the submit
    // and not from the field cutting the input.
    ASSERT_EQ(name->text(), tooLong);
    Type(1, QStringLiteral("secret1"));
    Type(2, QStringLiteral("secret1"));
    Type(4, QStringLiteral("wren@example.org"));
    LeftClick(C<QPushButton>(QStringLiteral("cmdSubmitNew")));
    EXPECT_TRUE(Log().endsWith(QStringLiteral("The user name is too long: at most 20 characters.\n"))) << Log().toStdString();
    // Nothing was attempted: the page refused before any connection was made.
    EXPECT_FALSE(Log().contains(QStringLiteral("Attempting Connection")));
    EXPECT_EQ(W()->VisiblePage(), 1);
    EXPECT_EQ(name->text(), tooLong);

    name->clear();
    TypeKeys(name, longest);
    LeftClick(C<QPushButton>(QStringLiteral("cmdSubmitNew")));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("New User Created, please log in.\nDisconnected."))) << Log().toStdString();
    // The server created the user under the full-length name.
    EXPECT_TRUE(store.UserByName(longest));
}

// The server holds back what comes unasked until the first request under the
// session key: the window makes one at once, so a player who only logs in
// gets the messages kept for them, new ones and notices.
TEST_F(AgainstServerTest, APlayerWhoOnlyLogsInReceivesMessagesAndNotices) {
    InstallChat();  // as the program does at its start
    Accounts();
    // The peer "ash" logs in before "wren" has an account session. Its code-14 message to "wren"
    // must therefore be kept by the server.
    ASSERT_TRUE(peer.Connect(srv->Port()));
    ASSERT_TRUE(peer.LogIn(QStringLiteral("ash"), QStringLiteral("secret1")));
    peer.Send(14, {QStringLiteral("wren"), QStringLiteral("Kept for you.")});
    // Await returns the server's reply to the peer's request, or null when none comes.
    ASSERT_NE(peer.Await(14), nullptr);

    LogIn(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
    // The kept message reaches the window only after logging in, without any action by the player.
    EXPECT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("Message from ash: Kept for you.\n")); }))
        << Log().toStdString();
    peer.Send(14, {QStringLiteral("wren"), QStringLiteral("Are you there?")});
    const wire::Fields* sent = peer.Await(14);
    ASSERT_NE(sent, nullptr);
    // Field 3 of the reply to the sender confirms the delivery.
    EXPECT_EQ(sent->Text(3), QStringLiteral("Message sent to wren."));
    EXPECT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("Message from ash: Are you there?\n")); }))
        << Log().toStdString();
    // The same user logs in elsewhere: the server's notice reaches this one.
    WirePeer elsewhere;
    // A third connection logs in as "wren" while the window's session is still open.
    ASSERT_TRUE(elsewhere.Connect(srv->Port()));
    ASSERT_TRUE(elsewhere.LogIn(QStringLiteral("wren"), QStringLiteral("secret1")));
    EXPECT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("You have logged in from another place.\n")); }))
        << Log().toStdString();
}

TEST_F(AgainstServerTest, AForeignOnlineIdIsResetInMemoryOnly) {
    Register(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Disconnected.")));
    // The id is saved to the data file too, so the login sends 77. The server's store holds no
    // character of "wren" with that id.
    CurrentPlayer()->SetOnlineID(77);
    fixture.Db().Player_Update(CurrentPlayer());
    LogIn(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(LogEndsWith(
        QStringLiteral("This character is not registered to your user name.\nThis Players Online ID has been reset. "
                       "Relogin and upload the character again.\nDisconnected.")));
    // The reset reaches the in-memory player only; the data file keeps 77, as 529 checks.
    EXPECT_EQ(CurrentPlayer()->OnlineID(), 0);
    EXPECT_EQ(fixture.Db().Player_Get(CurrentPlayer()->PlayerNum())->OnlineID(), 77);
    // The next login sends 0, which the server takes.
    LogIn(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
}

// A server that ends the session on purpose says why, and the close is
// the normal one; one that goes without a word is a connection lost.
TEST_F(AgainstServerTest, TheServersCloseEndsTheSession) {
    Register(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Disconnected.")));
    // Declared before the table because the first case's lambda captures it by reference and calls
    // it later.
    WirePeer elsewhere;
    const struct {
        const char* way;
        std::function<void()> close;
        QString end;
    } ways[] = {
        {"the same user logs in elsewhere",
         [&] {
             // An ASSERT inside the lambda returns only from the lambda. The failure is still
             // recorded, and the LogEndsWith that follows then fails too.
             ASSERT_TRUE(elsewhere.Connect(srv->Port()));
             ASSERT_TRUE(elsewhere.LogIn(QStringLiteral("wren"), QStringLiteral("secret1")));
         },
         QStringLiteral("You have logged in from another place.\nConnection closed successfully.\nDisconnected.")},
        {"the server goes", [&] { srv->Shutdown(); },
         QStringLiteral("The connection to the server was lost.\nDisconnected.")},
    };
    for (const auto& w : ways) {
        // Each failure is labelled with the way the session ended.
        SCOPED_TRACE(w.way);
        // Both ways end on page 0, so each round logs in again from the start.
        LogIn(QStringLiteral("wren"), QStringLiteral("secret1"));
        ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
        w.close();
        ASSERT_TRUE(LogEndsWith(w.end)) << Log().toStdString();
        EXPECT_EQ(W()->VisiblePage(), 0);
        EXPECT_EQ(LoggedIn, num::False);
    }
}

TEST_F(AgainstServerTest, NoServerOnThePortEndsTheWaitAtOnce) {
    // The shared server is stopped before the port is pointed elsewhere.
    srv.reset();
    QTcpServer probe;
    // Port 0 picks a free port. Closing the probe at 571 leaves nothing listening there, so the
    // connection is refused at once.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    onlinesettings::SetServerPort(probe.serverPort());
    probe.close();
    LogIn(QStringLiteral("wren"), QStringLiteral("secret1"));
    // SetUp raised the timer to kHangLimitMs, so the end must have come from the socket's error.
    // No WaitUntil is needed because the click returns only after the wait has ended.
    EXPECT_FALSE(Online().TimedOut);  // the fixture's time-out is out of reach
    EXPECT_TRUE(Log().endsWith(QStringLiteral("Please try again later.\nDisconnected.\n")));
}

// A peer of the test's own: it sends a second notice while the client's
// handler of the first waits in a nested event loop.
TEST(OnlineLoopback, MessagesThatArriveWhileAHandlerWaitsAreDispatchedAfterItInOrder) {
    // A plain TEST with no fixture: the online state, view and a real QtSocketControl are set up
    // by hand against a bare QTcpServer as the peer.
    ResetOnlineState();
    Online().Reset();
    FakeView view;
    QtSocketControl socket;
    Online().SetView(&view);
    Online().SetSocketControl(&socket);
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    socket.Connect(QStringLiteral("127.0.0.1"), listener.serverPort());
    ASSERT_TRUE(WaitUntil([&] { return listener.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
    // The client's state is checked too, since the listener may accept before the client's socket
    // reports that it is connected.
    ASSERT_TRUE(WaitUntil([&] { return socket.State() == ISocketControl::kConnected; }));
    // No login takes place, so every frame stays under the default key.
    const QString key = onlinesettings::DefaultKey();

    QStringList order;
    bool arrivedDuringTheWait = false;
    // Every frame below has code 0. Each call records its start and end, so any overlap between
    // handlers would show in the order.
    Online().SetReplyHandler(0, [&](const wire::Fields& r) {
        order << QStringLiteral("start ") + r.Text(2);
        if (r.Text(2) == QLatin1String("one")) {
            // As a message box would: events run while the handler waits,
            // here until the later messages have come in (the socket holds
            // them: it tells nothing new while its own handler still runs).
            peer->write(Scrambled(key, "0|two|EOF|") + Scrambled(key, "0|three|EOF|"));
            peer->flush();
            QEventLoop box;
            QTimer arrived, hang;
            // Polls every 5 ms and quits the nested loop once the socket holds unread data.
            QObject::connect(&arrived, &QTimer::timeout, &box, [&] {
                if (socket.HasData()) box.quit();
            });
            // The hang timer caps the wait, so a socket that never buffers data ends the loop
            // instead of blocking.
            QObject::connect(&hang, &QTimer::timeout, &box, &QEventLoop::quit);
            arrived.start(5);
            hang.start(kHangLimitMs);
            box.exec();
            // Stays false only if the hang timer ended the loop.
            arrivedDuringTheWait = socket.HasData();
        }
        order << QStringLiteral("end ") + r.Text(2);
    });
    // Only this first frame starts the chain; the other two are sent from inside its handler.
    peer->write(Scrambled(key, "0|one|EOF|"));
    peer->flush();
    // No more traffic comes: what arrived during the wait must still be read.
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 6; })) << order.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(arrivedDuringTheWait);
    // Each handler ends before the next one starts, in arrival order.
    EXPECT_EQ(order, QStringList({QStringLiteral("start one"), QStringLiteral("end one"), QStringLiteral("start two"),
                                  QStringLiteral("end two"), QStringLiteral("start three"), QStringLiteral("end three")}));
    // Detaches the view and socket before these locals are destroyed.
    Online().Reset();
}
}  // namespace

// Characters online against the real server: upload, the lists, the
// records, the transfer and the retrieval into another data file. With
// BM_SHOTS_DIR set the windows are saved as pictures along the way.
namespace {
// Adds screenshots, window lookup by name, and a login that always uses "secret1".
class CharactersServerTest : public AgainstServerTest {
protected:
    void Shot(const char* name, QWidget* w = nullptr) {
        const QString shots = qEnvironmentVariable("BM_SHOTS_DIR");
        // Without BM_SHOTS_DIR no picture is taken and no time is spent waiting.
        if (shots.isEmpty()) return;
        // Runs events for 150 ms so the window is painted before it is grabbed.
        WaitUntil([] { return false; }, 150);
        (w ? w : W())->grab().save(shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    QWidget* Window(const char* name) { return FindWindow(QString::fromLatin1(name)); }
    void LoggedInAs(const QString& user) {
        LogIn(user, QStringLiteral("secret1"));
        ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
    }
};

// A character whose load left item rows out (two clubs of one number, an
// item of a template the content lacks, which a content build may bring
// back) is not sent for transfer: one box says which rows and why, every row
// stays in the file as it was, and the server holds nothing for the user.
TEST_F(CharactersServerTest, ACharacterWithItemRowsItsLoadLeftOutIsNotSentForTransfer) {
    Register(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Disconnected.")));
    // The statements WithoutNotNull returns for the Item table are run before the raw inserts
    // below.
    for (const QString& sql : WithoutNotNull(QStringLiteral("Item"))) fixture.Db().Conn().Execute(sql);
    const Int32 num = FixtureCharacter(fixture.Db())->PlayerNum();
    // Two rows share item number 60 and one uses template 99, matching the two reasons in the
    // expected boxes.
    for (const char* values : {"(60, 10, 1, 1, %1, 0, 0)", "(60, 10, 1, 1, %1, -1, 0)", "(61, 99, 1, 1, %1, 0, 0)"})
        fixture.Db().Conn().Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, "
                                                   "Player_Num, Equiped, Use_Charge) VALUES %1")
                                        .arg(QString::fromLatin1(values).arg(num)));
    // The fixture is opened again after the raw inserts, before the character is loaded.
    fixture.Open();
    // Every row of the three tables, as comma-joined text in rowid order, used to show that
    // nothing in the file changed.
    const auto rows = [&] {
        QStringList out;
        for (const char* table : {"Player", "Item", "player_spells"})
            for (const auto& row :
                 fixture.Db().Conn().Query(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(QLatin1String(table))).rows) {
                QStringList cells;
                for (const QVariant& v : row) cells << v.toString();
                out << cells.join(QLatin1Char(','));
            }
        return out;
    };
    const auto before = rows();
    ScriptedBoxes boxes;
    CurrentPlayer() = fixture.Db().Player_Get(num);
    ASSERT_TRUE(CurrentPlayer());
    // Loading the character raises exactly one box, which counts the three unreadable rows.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              QStringLiteral("3 of Aldric's items could not be read (the first: 2 of its items have the same number, "
                             "60, so the game cannot tell them apart). Aldric goes on without them; they stay in the "
                             "data file as they are."));
    LoggedInAs(QStringLiteral("wren"));
    const QString log = Log();
    // The refusal box comes whether UploadWarn is 0 or True, so the warning flag does not bypass
    // the check.
    for (const Int16 warned : {Int16{0}, num::True}) {
        SCOPED_TRACE(warned);
        Online().UploadWarn = warned;
        // Cleared each round so that Count reflects only this click.
        boxes.Clear();
        Click("cmdTransfer");
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  QStringLiteral("Aldric cannot be sent for transfer: a transfer sends the items Aldric carries and "
                                 "then takes Aldric out of the data file whole, so these would be lost:\n"
                                 "- 2 of its items have the same number, 60, so the game cannot tell them apart\n"
                                 "- item 61 is of template 99, which the data file does not hold\n"
                                 "Nothing was sent; Aldric stays in the data file as it is."));
    }
    Shot("09_transfer_refused");
    // Nothing went: the server holds no transfer, and says so when asked.
    Click("cmdRetrieve");
    ASSERT_TRUE(LogEndsWith(QStringLiteral("There are no players to rerieve.")));
    // The log grew by exactly this one line, so neither transfer click added anything to it.
    EXPECT_EQ(Log(), log + QStringLiteral("There are no players to rerieve.\n"));
    EXPECT_FALSE(store.HasTransfer(store.UserByName(QStringLiteral("wren"))->id));
    EXPECT_TRUE(frmUpload::Exists());
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), num);
    EXPECT_FALSE(fixture.Db().TransferStateOf(num)->Marked());
    // Every row of Player, Item and player_spells is as it was before the load.
    EXPECT_EQ(rows(), before);
}

TEST_F(CharactersServerTest, APlayerUploadsFindsTransfersAndRetrievesACharacter) {
    Register(QStringLiteral("wren"), QStringLiteral("secret1"));
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Disconnected.")));
    CurrentPlayer() = FixtureCharacter(fixture.Db());
    const auto original = fixture.Db().Player_Get(CurrentPlayer()->PlayerNum());
    ASSERT_TRUE(original);
    LoggedInAs(QStringLiteral("wren"));

    Click("cmdUpload");
    // The upload gives the character a positive online id, which 720 shows was written to the data
    // file too.
    ASSERT_TRUE(LogEndsWith(QStringLiteral("New Player has been added to the Online Database")));
    const Int32 id = CurrentPlayer()->OnlineID();
    EXPECT_GT(id, 0);
    EXPECT_EQ(fixture.Db().Player_Get(CurrentPlayer()->PlayerNum())->OnlineID(), id);
    EXPECT_TRUE(C<QWidget>(QStringLiteral("frIntro(3)"))->isEnabled());
    Shot("01_uploaded");

    auto* players = C<QListWidget>(QStringLiteral("lstPlayers"));
    Click("cmdTopPlayers");
    // The plain top list is empty, while the hardcore list holds Aldric (shown as HARDCORE at
    // 741).
    ASSERT_TRUE(LogEndsWith(QStringLiteral("There are no Players in the online database.")));
    Click("cmdTopHC");
    ASSERT_TRUE(WaitUntil([&] { return players->count() == 1; })) << Log().toStdString();
    EXPECT_EQ(players->item(0)->text(), QStringLiteral("Player Name: Aldric     Level: 12"));
    EXPECT_EQ(C<QGroupBox>(QStringLiteral("frIntro(6)"))->title(), QStringLiteral("Top 50 Player Listing"));
    Shot("02_top_hardcore");

    // A part of the name is enough: "ldr" finds Aldric.
    C<QLineEdit>(QStringLiteral("txtSearchPlayer"))->setText(QStringLiteral("ldr"));
    Click("cmSearchPlayer");
    ASSERT_TRUE(LogEndsWith(QStringLiteral("1 Player(s) Found. 50 Maximum.")));
    EXPECT_EQ(players->item(0)->text(), QStringLiteral("Aldric     Level: 12"));
    Click("cmdViewPlayer");
    ASSERT_TRUE(WaitUntil([&] { return Window("frmPlayerRecord") && Window("frmPlayerRecord")->isVisible(); }));
    QWidget* record = Window("frmPlayerRecord");
    EXPECT_EQ(FindControl<QLabel>(record, QStringLiteral("lblUser"))->text(), QStringLiteral("wren"));
    EXPECT_EQ(FindControl<QLabel>(record, QStringLiteral("lblHardcore"))->text(), QStringLiteral("HARDCORE"));
    EXPECT_TRUE(record->windowTitle().startsWith(QStringLiteral("Viewing Player Aldric Rank #")));
    auto* inv = FindControl<QListWidget>(record, QStringLiteral("lstInv"));
    ASSERT_EQ(inv->count(), 2);
    // The record's two inventory lines come sorted.
    EXPECT_LT(inv->item(0)->text(), inv->item(1)->text());
    Shot("03_player_record", record);
    FindControl<QPushButton>(record, QStringLiteral("cmdViewUser"))->click();
    ASSERT_TRUE(WaitUntil([&] { return Window("frmUserRecord") && Window("frmUserRecord")->isVisible(); }));
    QWidget* user = Window("frmUserRecord");
    EXPECT_EQ(FindControl<QLabel>(user, QStringLiteral("lblName"))->text(), QStringLiteral("Wren Ash"));
    EXPECT_EQ(FindControl<QListWidget>(user, QStringLiteral("lstPlayers"))->count(), 1);
    Shot("04_user_record", user);

    Click("cmdCloseView");
    Click("cmdTransfer");
    // The first cmdTransfer click only validates with the server; the second, at 759, sends the
    // character and closes the window.
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Transfer is validated with online server, you may proceed.")));
    Shot("05_transfer_validated");
    const Int32 localNum = CurrentPlayer()->PlayerNum();
    Click("cmdTransfer");
    ASSERT_TRUE(WaitUntil([] { return !frmUpload::Exists(); })) << Log().toStdString();
    // After the transfer no current player remains, and the local row is gone (762).
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_FALSE(fixture.Db().Player_Get(localNum));
    EXPECT_TRUE(!Window("frmPlayerRecord") || !Window("frmPlayerRecord")->isVisible());
    Shot("06_main_menu_after_transfer", frmMain::Instance());

    // Another installation: a data file of its own, the same user.
    FixtureDb other(CharacterContent());
    other.Open();
    W()->show();  // a new online window
    players = C<QListWidget>(QStringLiteral("lstPlayers"));
    LoggedInAs(QStringLiteral("wren"));
    Click("cmdRetrieve");
    // Stored, then confirmed by the server as the copy that plays.
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Transfer completed, character recieved.\nAldric is yours to play here: the "
                                           "online server confirmed that it came to this installation.")));
    // The retrieval is stored and then confirmed, so the first transfer state no longer awaits
    // confirmation.
    EXPECT_FALSE(other.Db().TransferStates().at(0).AwaitingConfirm());
    Shot("07_retrieved");
    auto back = other.Db().Player_Get(1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->PlayerName(), original->PlayerName());
    EXPECT_EQ(back->PlayerDesc(), original->PlayerDesc());
    // The copy carries the id the upload assigned.
    EXPECT_EQ(back->OnlineID(), id);  // the original's was 0; the upload gave it one
    // Each braced list must hold member pointers of one type for the range-for to deduce its
    // element type.
    for (auto get : {&clsPlayer::Level, &clsPlayer::Stren, &clsPlayer::Intel, &clsPlayer::Wisdom, &clsPlayer::Con,
                     &clsPlayer::Dex, &clsPlayer::Hitpoints, &clsPlayer::Mana, &clsPlayer::HitPointsMax,
                     &clsPlayer::ManaMax, &clsPlayer::Race, &clsPlayer::Sex, &clsPlayer::Parry,
                     &clsPlayer::Hardcore, &clsPlayer::Mantra2Max, &clsPlayer::DUNGEON, &clsPlayer::Wimpy})
        EXPECT_EQ(((*back).*get)(), ((*original).*get)());
    for (auto get : {&clsPlayer::Exp, &clsPlayer::Gold, &clsPlayer::BankGold, &clsPlayer::Deaths, &clsPlayer::Kills,
                     &clsPlayer::Time})
        EXPECT_EQ(((*back).*get)(), ((*original).*get)());
    EXPECT_EQ(back->IronSkin(), original->IronSkin());
    const auto items = back->Get_All_Inventory_Item();
    const auto want = original->Get_All_Inventory_Item();
    ASSERT_EQ(items.size(), want.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->TypeNum(), want[i]->TypeNum());
        EXPECT_EQ(items[i]->PrefixNum(), want[i]->PrefixNum());
        EXPECT_EQ(items[i]->Use_Charge(), want[i]->Use_Charge());
        // Items are checked by position, so both lists must come in the same order.
        EXPECT_EQ(items[i]->Equiped(), 0);  // received items come unequipped
    }
    // Both spells arrive, and spell "5" keeps level 10.
    ASSERT_EQ(back->Spells()->Count(), 2);
    EXPECT_EQ(back->Spells()->Item(QStringLiteral("5"))->Level(), 10);

    // Nothing waits any more; removing the uploaded copy online.
    Click("cmdRetrieve");
    // The retrieval emptied the server's transfer, so a second retrieve finds nothing.
    ASSERT_TRUE(LogEndsWith(QStringLiteral("There are no players to rerieve.")));
    Click("cmdPlayerView");
    // The user's own list shows the uploaded copy, titled as at 809.
    ASSERT_TRUE(WaitUntil([&] { return players->count() == 1; })) << Log().toStdString();
    EXPECT_EQ(C<QGroupBox>(QStringLiteral("frIntro(6)"))->title(), QStringLiteral("Players for Current User"));
    ScriptedBoxes boxes;
    // Answers the removal's confirmation box with Yes.
    boxes.Answer(box::Answer::Yes);
    Click("cmdRemovePlayer");
    ASSERT_TRUE(LogEndsWith(QStringLiteral("Player has been removed.\nLocal Player Updated.")));
    EXPECT_EQ(players->count(), 0);
    // Removing the online copy also resets the online id of the local player in the other data
    // file.
    EXPECT_EQ(other.Db().Player_Get(1)->OnlineID(), 0);
    Shot("08_removed");
}
}  // namespace
