// The online window: its pages, controls, key filters, log and closing.
#include "window_fixture.h"
#include "model/programstate.h"
#include "online/frmupload.h"
#include "model/onlinestate.h"
#include "online/openonline.h"
#include "online/uploadcore.h"
#include "online/characters.h"
#include "shell/frmmain.h"
#include "shell/gameentry.h"
#include "shell/mdlmain.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"
#include "model/player.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include "online/onlinesettings.h"
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {
// Sends only a key press, with no matching release, through QApplication::sendEvent, so the widget
// handles it before the call returns and the test can check the result on the next line.
void PressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Adds lookups by object name built from an index in parentheses: Info(6) looks up "txtInfo(6)"
// and Page(3) looks up "frIntro(3)".
class UploadWindowTest : public OnlineWindowTest {
protected:
    QLineEdit* Info(int i) { return C<QLineEdit>(QStringLiteral("txtInfo(%1)").arg(i)); }
    QGroupBox* Page(int i) { return C<QGroupBox>(QStringLiteral("frIntro(%1)").arg(i)); }
};

TEST_F(UploadWindowTest, TheWindowHasItsPagesAndControls) {
    EXPECT_EQ(W()->windowTitle(), QStringLiteral("Upload"));
    EXPECT_EQ(C<QTextEdit>(QStringLiteral("lblStatus"))->toolTip(), QStringLiteral("Connection messages will appear here."));
    // Titles are indexed by page number 0 to 7; entry 5 is an empty title, so that page is checked
    // only for having no caption.
    const char* captions[] = {"Internet Options", "New User.", "Login", "Main Options", "Edit User", "",
                              "View Players for User", "View Users"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Page(i)->title(), QString::fromLatin1(captions[i])) << i;
    EXPECT_EQ(W()->VisiblePage(), 0);
    // Each row gives the button's object name, its caption and the page whose group box must
    // contain it; isAncestorOf accepts a button nested at any depth inside the page.
    const struct {
        const char* name;
        const char* caption;
        int page;
    } buttons[] = {
        {"cmdLogin", "Login", 0}, {"cmdNew", "New User", 0}, {"cmdExit", "Exit", 0},
        {"cmdSubmitNew", "Submit New User Information", 1}, {"cmdCloseNew", "Return to Main", 1},
        {"cmdSubmitLogin", "Submit", 2}, {"cmdCloseLogin", "Cancel", 2},
        {"cmdViewUserInfo", "View User Info", 3}, {"cmdEditUser", "Reenter User Info", 3},
        {"cmdSendMsg", "Send User a Message", 3}, {"cmdViewUsers", "View Current Players Online", 3},
        {"cmdTopPlayers", "View 50 Top Players", 3}, {"cmdTopHC", "View 50 Top HardCore Players", 3},
        {"cmdPlayerView", "Search Player Info", 3}, {"cmdUpload", "Upload/Update Character", 3},
        {"cmdTransfer", "Upload for Transfer", 3}, {"cmdRetrieve", "Retrieve Uploaded Player", 3},
        {"Command1", "Chatrooms", 3}, {"cmdShop", "Online Trade Arena", 3}, {"cmdLogOff", "Log Off", 3},
        {"cmdSubmitEdit", "Edit User Information", 4}, {"cmdCloseEdit", "Cancel", 4},
        {"cmSearchPlayer", "Begin Search", 6}, {"cmdViewPlayer", "View Player Info", 6},
        {"cmdRemovePlayer", "Remove Player", 6}, {"cmdCloseView", "Return to Main", 6},
        {"cmdSearchUser", "Begin Search", 7}, {"cmdUsersOnline", "View Users Online", 7},
        {"cmdViewUser", "View User Info", 7}, {"cmdSend", "Send User Message", 7}, {"Command5", "Return to Main", 7},
    };
    for (const auto& b : buttons) {
        auto* button = C<QPushButton>(QString::fromLatin1(b.name));
        // Asserting here stops the case before a missing button would be dereferenced on the next
        // lines.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(b.caption)) << b.name;
        EXPECT_TRUE(Page(b.page)->isAncestorOf(button)) << b.name;
    }
    // Each row gives the txtInfo index, its maxLength, whether it echoes as a password, and its
    // page. For example, txtInfo(1) and txtInfo(2) on page 1 are 25-character password boxes,
    // while txtInfo(5) and txtInfo(36) hold at most 3 characters.
    const struct {
        int index;
        int longest;
        bool secret;
        int page;
    } boxes[] = {{0, 25, false, 1},  {1, 25, true, 1},   {2, 25, true, 1},   {3, 50, false, 1}, {4, 50, false, 1},
                 {5, 3, false, 1},   {6, 50, false, 2},  {7, 50, true, 2},   {31, 25, true, 4}, {32, 25, true, 4},
                 {33, 25, true, 4},  {34, 50, false, 4}, {35, 50, false, 4}, {36, 3, false, 4}};
    for (const auto& b : boxes) {
        QLineEdit* box = Info(b.index);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->maxLength(), b.longest) << b.index;
        EXPECT_EQ(box->echoMode() == QLineEdit::Password, b.secret) << b.index;
        EXPECT_TRUE(Page(b.page)->isAncestorOf(box)) << b.index;
    }
    for (const char* name : {"txtSearchPlayer", "txtSearchUser"})
        EXPECT_EQ(C<QLineEdit>(QString::fromLatin1(name))->maxLength(), 25);
    for (const char* name : {"txtBio", "txtBio2"}) EXPECT_NE(C<QPlainTextEdit>(QString::fromLatin1(name)), nullptr);
    for (const char* name : {"chkView", "chkView2"})
        EXPECT_EQ(C<QCheckBox>(QString::fromLatin1(name))->text(),
                  QStringLiteral("Check to Allow Others to view this Information"));
    EXPECT_NE(C<QListWidget>(QStringLiteral("lstPlayers")), nullptr);
    EXPECT_NE(C<QListWidget>(QStringLiteral("lstUsers")), nullptr);
}

// Shows that each page clears only its own fields. Page 0 empties txtInfo(0) and txtInfo(5) and
// unchecks chkView, page 2 empties txtInfo(6), page 4 empties txtInfo(33) and txtBio2, page 6
// empties txtSearchPlayer and page 7 empties lstUsers.
TEST_F(UploadWindowTest, SetButtonsShowsOnePageAndEmptiesWhatItSays) {
    // Everything typed everywhere, then each page in turn.
    for (int page : {0, 1, 2, 3, 4, 6, 7}) {
        SCOPED_TRACE(page);
        // Everything is refilled on each pass, so one page's clearing cannot carry over and hide
        // the next page's result.
        for (int i : {0, 1, 2, 3, 4, 6, 7, 31, 32, 33, 34, 35, 36}) Info(i)->setText(QStringLiteral("x"));
        // This box gets a digit because the key-filter test below shows it drops letters.
        Info(5)->setText(QStringLiteral("9"));
        C<QPlainTextEdit>(QStringLiteral("txtBio"))->setPlainText(QStringLiteral("bio"));
        C<QPlainTextEdit>(QStringLiteral("txtBio2"))->setPlainText(QStringLiteral("bio"));
        C<QCheckBox>(QStringLiteral("chkView"))->setChecked(true);
        C<QCheckBox>(QStringLiteral("chkView2"))->setChecked(true);
        C<QLineEdit>(QStringLiteral("txtSearchPlayer"))->setText(QStringLiteral("s"));
        C<QListWidget>(QStringLiteral("lstUsers"))->addItem(QStringLiteral("u"));
        W()->Set_Buttons(static_cast<Int16>(page));
        // isHidden is used instead of isVisible because the window is never shown in this test;
        // isVisible would report false for every page.
        for (int other : {0, 1, 2, 3, 4, 6, 7}) EXPECT_EQ(!Page(other)->isHidden(), other == page) << other;
        EXPECT_EQ(W()->VisiblePage(), page);
        // On page 2, for example, txtInfo(0) must still read "x" and only txtInfo(6) must be
        // empty.
        EXPECT_EQ(Info(0)->text().isEmpty(), page == 0);
        EXPECT_EQ(Info(5)->text().isEmpty(), page == 0);
        EXPECT_EQ(C<QCheckBox>(QStringLiteral("chkView"))->isChecked(), page != 0);
        EXPECT_EQ(Info(6)->text().isEmpty(), page == 2);
        EXPECT_EQ(Info(33)->text().isEmpty(), page == 4);
        EXPECT_EQ(C<QPlainTextEdit>(QStringLiteral("txtBio2"))->toPlainText().isEmpty(), page == 4);
        EXPECT_EQ(C<QLineEdit>(QStringLiteral("txtSearchPlayer"))->text().isEmpty(), page == 6);
        EXPECT_EQ(C<QListWidget>(QStringLiteral("lstUsers"))->count() == 0, page == 7);
    }
    W()->Set_Buttons(3);
    // Page 3 shows the loaded character's name, which is "Aldric" in the fixture.
    EXPECT_EQ(C<QLabel>(QStringLiteral("txtCharacterName"))->text(), QStringLiteral("Aldric"));
    // Indexes outside 0 to 7 are ignored, and page 3 stays shown.
    for (Int16 bad : {Int16(-1), Int16(8)}) {
        W()->Set_Buttons(bad);
        EXPECT_EQ(W()->VisiblePage(), 3);
    }
    // The trading post's window is not installed here: the page stays.
    W()->Set_Buttons(5);
    EXPECT_EQ(W()->VisiblePage(), 3);
}

TEST_F(UploadWindowTest, NavigationButtonsGoWhereTheySay) {
    // Each case gives the page to start from, the button to click and the page that must be shown
    // afterwards.
    const struct {
        int from;
        const char* button;
        int to;
    } cases[] = {{0, "cmdLogin", 2},    {0, "cmdNew", 1},       {1, "cmdCloseNew", 0}, {2, "cmdCloseLogin", 0},
                 {3, "cmdEditUser", 4}, {4, "cmdCloseEdit", 3}, {6, "cmdCloseView", 3}, {7, "Command5", 3},
                 {3, "cmdViewUsers", 7}, {3, "cmdLogOff", 0}};
    W()->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case sets its starting page itself, so it does not depend on where the previous
        // click left the window.
        W()->Set_Buttons(static_cast<Int16>(c.from));
        Click(c.button);
        EXPECT_EQ(W()->VisiblePage(), c.to);
    }
    // Only the last case, cmdLogOff from page 3, is expected to leave "Disconnected." as the last
    // line of the log.
    EXPECT_TRUE(Log().endsWith(QStringLiteral("Disconnected.\n")));
}

// On page 0, Enter acts like cmdLogin, which the navigation table sends to page 2.
TEST_F(UploadWindowTest, EnterPressesThePagesDefaultButton) {
    W()->show();
    W()->Set_Buttons(0);
    PressEnter(W());
    EXPECT_EQ(W()->VisiblePage(), 2);
}

// cmdLogOff and cmdTopPlayers sit on page 3 and are disabled. cmdLogin sits on page 0 and stays
// enabled. Unlocking enables cmdLogOff again.
TEST_F(UploadWindowTest, LockFrameDisablesPagesOneToSevenOnly) {
    W()->Set_Buttons(3);
    W()->Lock_Frame(true);
    EXPECT_FALSE(C<QPushButton>(QStringLiteral("cmdLogOff"))->isEnabled());
    EXPECT_FALSE(C<QPushButton>(QStringLiteral("cmdTopPlayers"))->isEnabled());
    EXPECT_TRUE(C<QPushButton>(QStringLiteral("cmdLogin"))->isEnabled());
    W()->Lock_Frame(false);
    EXPECT_TRUE(C<QPushButton>(QStringLiteral("cmdLogOff"))->isEnabled());
}

TEST_F(UploadWindowTest, TheBarCannotBeTypedOrPastedAndTheAgeBoxTakesOnlyNumbers) {
    W()->show();
    // Page 1 holds the txtInfo boxes used in these cases.
    W()->Set_Buttons(1);
    // "|" is removed from every box. txtInfo(5) also drops anything other than digits and ".", so
    // "3x5|" keeps "35" and "2." keeps "2.".
    const struct {
        const char* box;
        const char* typed;
        const char* kept;
    } cases[] = {{"txtInfo(0)", "a|b", "ab"}, {"txtInfo(1)", "|||", ""}, {"txtInfo(5)", "3x5|", "35"}, {"txtInfo(5)", "2.", "2."},
                 {"txtInfo(4)", "w@x|y", "w@xy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        QLineEdit* box = C<QLineEdit>(QString::fromLatin1(c.box));
        // Two cases use txtInfo(5), so each case clears the box before typing.
        box->clear();
        TypeKeys(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.kept));
        // Pasted, the same text keeps the same characters.
        box->clear();
        // Text pasted from the clipboard must pass the same filter as typed keys.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.typed));
        box->paste();
        EXPECT_EQ(box->text(), QString::fromLatin1(c.kept));
    }
    auto* bio = C<QPlainTextEdit>(QStringLiteral("txtBio"));
    bio->setFocus();
    TypeKeys(bio, QStringLiteral("moss|stone"));
    EXPECT_EQ(bio->toPlainText(), QStringLiteral("mossstone"));
    bio->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("a|b|c"));
    bio->paste();
    EXPECT_EQ(bio->toPlainText(), QStringLiteral("abc"));
    // A refused bar leaves a line in the log as well as being dropped.
    EXPECT_TRUE(Log().contains(QStringLiteral("The character \"|\" cannot be used here.")));
}

TEST_F(UploadWindowTest, TheLogShowsTextAsItIsAndKeepsUnderTenThousandCharacters) {
    // Markup and entities are written to the log as plain text, followed by a newline.
    W()->PrintStatus(QStringLiteral("<b>bold?</b> &amp;"), 0xFF);
    EXPECT_EQ(Log(), QStringLiteral("<b>bold?</b> &amp;\n"));
    const QString line(99, QLatin1Char('x'));
    // 150 lines of 99 "x" plus a newline make 15000 characters. The log must trim this to between
    // 8000 and 10000 characters and keep the newest line at the end.
    for (int i = 0; i < 150; ++i) W()->PrintStatus(line, 0xFFFFFF);
    EXPECT_LE(Log().size(), 10000);
    EXPECT_GT(Log().size(), 8000);
    EXPECT_TRUE(Log().endsWith(line + QStringLiteral("\n")));
}

TEST_F(UploadWindowTest, ClosingTheWindowDisconnectsCreatesNoSubWindowAndBringsBackTheMenu) {
    // With this opener installed, GameEntry::OpenOnline returns the window this fixture tests, as
    // the next assertion checks.
    GameEntry::InstallOnline(&OpenOnlineWindow);
    frmMain::Instance()->Show();
    QWidget* online = GameEntry::OpenOnline();
    ASSERT_EQ(online, W());
    EXPECT_FALSE(frmMain::Instance()->isVisible());
    EXPECT_TRUE(W()->isVisible());
    // LoggedIn is set, so the exit must be shown to clear it.
    LoggedIn = num::True;
    Click("cmdExit");
    for (const char* sub : {"frmUserRecord", "frmSendMsg", "frmPlayerRecord", "frmViewChat", "frmChatRoom", "frmTrade"})
        EXPECT_EQ(FindWindow(QString::fromLatin1(sub)), nullptr) << sub;
    EXPECT_EQ(LoggedIn, num::False);
    EXPECT_TRUE(frmMain::Instance()->isVisible());
    // The window is not deleted at once; its deferred delete runs here, and only then does
    // frmUpload::Exists report false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmUpload::Exists());
    EXPECT_EQ(Online().View(), nullptr);
}

// The window closed while the server's answer to a transfer is missing: the
// character, marked in the data file, is unloaded, and a box says how it is
// settled.
TEST_F(UploadWindowTest, ClosingTheWindowBeforeATransferIsAnsweredUnloadsTheMarkedCharacter) {
    // ScriptedBoxes records each message box shown. The fake socket is driven by hand through
    // Connected and Arrive.
    ScriptedBoxes boxes;
    FakeSocketControl socket;
    const QString key = onlinesettings::ShippedDefaultKey();
    const Int32 num = CurrentPlayer()->PlayerNum();
    GameEntry::InstallOnline(&OpenOnlineWindow);
    frmMain::Instance()->Show();
    ASSERT_EQ(GameEntry::OpenOnline(), W());
    Online().SetSocketControl(&socket);
    // A server address is set so the login tries to connect. It is set back to empty at the end so
    // later tests are not affected.
    onlinesettings::SetServerAddress(QStringLiteral("127.0.0.1"));
    Click("cmdLogin");
    Info(6)->setText(QStringLiteral("wren"));
    Info(7)->setText(QStringLiteral("secret1"));
    // The zero-time timer fires only once an event loop runs, which happens while cmdSubmitLogin
    // waits for the connection; the connection is then reported during that wait.
    QTimer::singleShot(0, [&] { socket.Connected(); });
    Click("cmdSubmitLogin");
    // A scrambled login reply with code 1 and #S, which moves the window to page 3.
    socket.Arrive(Scrambled(key, "1|#S|" + wire::ToWire(key) + "|x|hi|1|#none|EOF|"));
    ASSERT_EQ(W()->VisiblePage(), 3);
    Click("cmdTransfer");
    // The server's #S answer to request 37 arrives after the first click. After the second click
    // the current character is the pending transfer, and no answer to that one is delivered before
    // the exit.
    socket.Arrive(Scrambled(key, "37|#S|EOF|"));
    Click("cmdTransfer");
    ASSERT_EQ(Characters().PendingTransfer(), num);

    Click("cmdExit");
    EXPECT_TRUE(frmMain::Instance()->isVisible());
    // The marked character is unloaded: the player number becomes -1 and the main menu shows "No
    // Character".
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("txtName"))->text(), QStringLiteral("No Character"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("The online server's answer to the transfer of Aldric did "
                                                            "not come.")));
    // The data file keeps the transfer mark, with the user who was logged in.
    const auto state = fixture.Db().TransferStateOf(num);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->MarkUser, QStringLiteral("wren"));
    onlinesettings::SetServerAddress(QString());
}
}  // namespace

namespace {
TEST_F(UploadWindowTest, TheProgramStateResetForgetsTheWindowTheQueueAndTheSession) {
    W()->show();
    frmUpload::SetClickHandler(QStringLiteral("cmdTopPlayers"), [] {});
    // Nonzero queue indexes, a session, a partial message and a warning flag, so that the reset
    // has something to clear.
    QueueHead = 4;
    QueueTail = 9;
    LoggedIn = num::True;
    SessionKey = QStringLiteral("k3y");
    RecvPartial = QStringLiteral("0|half");
    Online().UploadWarn = -1;
    ProgramState::ResetAll();
    EXPECT_FALSE(frmUpload::Exists());
    EXPECT_EQ(FindWindow(QStringLiteral("frmUpload")), nullptr);
    EXPECT_EQ(Online().View(), nullptr);
    EXPECT_EQ(Online().Winsock1(), nullptr);
    EXPECT_EQ(Online().UploadWarn, 0);
    EXPECT_EQ(QueueHead, 0);
    EXPECT_EQ(QueueTail, 0);
    EXPECT_EQ(LoggedIn, num::False);
    EXPECT_TRUE(SessionKey.isEmpty());
    EXPECT_TRUE(RecvPartial.isEmpty());
}
}  // namespace

namespace {
TEST_F(UploadWindowTest, ClosingTheWindowDuringTheConnectionWaitEndsTheWait) {
    onlinesettings::SetServerAddress(QString());  // nothing would end the wait but the time-out
    W()->show();
    Click("cmdLogin");
    C<QLineEdit>(QStringLiteral("txtInfo(6)"))->setText(QStringLiteral("wren"));
    C<QLineEdit>(QStringLiteral("txtInfo(7)"))->setText(QStringLiteral("secret1"));
    // QPointer becomes null once the window is deleted, so neither the lambda nor the check below
    // touches a freed window.
    QPointer<frmUpload> window = W();
    QTimer::singleShot(0, [window] {
        if (window) window->close();
    });
    Click("cmdSubmitLogin");
    // The close is posted as a deferred delete, so the window is gone only after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Closing the window must stop the timer that was running the connection wait.
    EXPECT_FALSE(Online().Timer1.isActive());
    EXPECT_TRUE(frmMain::Instance()->isVisible());
}
}  // namespace
