// A player whose only character waits for the online server settles it from
// the Load list: the refusal's Yes opens the online window's login for the
// user, with no character loaded, and the login against the real server on
// loopback settles it. And the online window without a character refuses
// what needs one, sending nothing.
#include "chars_fixture.h"
#include "loopback_fixture.h"
#include "online/openonline.h"
#include "protocol/transfer.h"
#include "shell/frmcharacterload.h"
#include "shell/frmmain.h"
#include "shell/gameentry.h"
#include "shell/windows_support.h"
#include "support/scripted_boxes.h"

#include <QLabel>
#include <QListWidget>

namespace {

class LoadListOnlineTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        // The game as a player meets it: the main menu, no character loaded
        // and the online window not open.
        W()->close();
        FlushClosedWindows();
        ASSERT_TRUE(fixture.Db().Player_Delete(CurrentPlayer()->PlayerNum()));
        CurrentPlayer() = std::make_shared<clsPlayer>();
        GameEntry::InstallOnline(&OpenOnlineWindow);
        frmMain::Instance()->Show();
    }
    void TearDown() override {
        LoopbackTest::TearDown();
        DeleteGameWindows();
    }
    QWidget* OpenList() {
        LeftClick(FindControl<QPushButton>(frmMain::Instance(), QStringLiteral("cmdLoad")));
        return FindWindow(QStringLiteral("frmCharacterLoad"));
    }
    static QStringList Rows(QWidget* list) {
        QStringList rows;
        auto* l = FindControl<QListWidget>(list, QStringLiteral("lstChar"));
        for (int i = 0; i < l->count(); ++i) rows << l->item(i)->text();
        return rows;
    }

    ScriptedBoxes boxes;
};

// Each case: the file's only character, waiting; the login its refusal
// opens settles it, and the list shows the result.
TEST_F(LoadListOnlineTest, TheOnlyWaitingCharacterIsSettledByTheLoginItsRefusalOpens) {
    enum class Kind { MarkedNeverStored, MarkedStored, Received };
    struct Case {
        const char* what;
        Kind kind;
        const char* user;
        QString waits;    // the words of its row and of its refusals
        QString settled;  // the online window's line once it is settled
    };
    const Case cases[] = {
        {"sent for transfer, never stored there", Kind::MarkedNeverStored, "wren", QStringLiteral("its transfer"),
         QStringLiteral("Cy never reached the online server's transfer: it is yours to play again.")},
        {"sent for transfer and stored there", Kind::MarkedStored, "ash", QStringLiteral("its transfer"),
         QStringLiteral("Cy is on the online server (waiting for transfer, or retrieved elsewhere): its copy here "
                        "was removed.")},
        {"retrieved, its confirm unanswered", Kind::Received, "oak", QStringLiteral("its retrieval"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString user = QString::fromLatin1(c.user);
        const qint64 userId = Account(user);
        const Int32 cy = StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 4);
        if (c.kind == Kind::Received) {
            // Received from a transfer the server keeps until it is told
            // that this copy is here.
            const QStringList record{QStringLiteral("0"), QStringLiteral("Cy"), QStringLiteral("oak's")};
            ASSERT_TRUE(store.PutTransfer(userId, record, QStringLiteral("2026-12-01")));
            const auto waiting = store.Transfer(userId);
            ASSERT_TRUE(waiting);
            const qint64 handOut =
                store.NoteKeptHandOut(userId, waiting->number, QDateTime::currentDateTimeUtc());
            fixture.Db().Conn().Execute(
                QStringLiteral("UPDATE Player SET ReceivedTransfer = ?, ReceivedFrom = ?, ReceivedConfirmed = 0 "
                               "WHERE Player_Num = ?"),
                {transfer::Token(waiting->number, waiting->digest, handOut), user, cy});
        } else {
            const QStringList record{QStringLiteral("0"), QStringLiteral("Cy"), user};
            const QString digest = transfer::Digest(record);
            if (c.kind == Kind::MarkedStored) {
                ASSERT_TRUE(store.PutTransfer(userId, record, QStringLiteral("2026-12-01")));
            }
            ASSERT_TRUE(fixture.Db().MarkTransfer(cy, digest, user));
        }

        QWidget* list = OpenList();
        ASSERT_NE(list, nullptr);
        const QString row = QStringLiteral("Cy\t4 (waiting for the online server to confirm %1)").arg(c.waits);
        ASSERT_EQ(Rows(list), QStringList{row});
        auto* lst = FindControl<QListWidget>(list, QStringLiteral("lstChar"));
        ClickRow(lst, 0);
        auto* reason = FindControl<QLabel>(list, QStringLiteral("lblReason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->text().endsWith(QStringLiteral(" Log in online as %1 to settle it.").arg(user)))
            << reason->text().toStdString();

        // Deleting it is refused: its transfer may not be on the server.
        boxes.Answer(box::Answer::No);
        LeftClick(FindControl<QPushButton>(list, QStringLiteral("cmdDelete")));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.startsWith(
            QStringLiteral("Cy waits for the online server to confirm %1 and cannot be deleted").arg(c.waits)));
        EXPECT_TRUE(boxes.Last().text.endsWith(QStringLiteral("Log in online as %1 now to settle it?").arg(user)));
        EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
        EXPECT_TRUE(fixture.Db().TransferStateOf(cy));
        EXPECT_EQ(Rows(list), QStringList{row});

        // Loading it is refused with the offer to log in; Yes opens the login.
        boxes.Clear();
        boxes.Answer(box::Answer::Yes);
        LeftClick(FindControl<QPushButton>(list, QStringLiteral("cmdLoad")));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  QStringLiteral("Cy waits for the online server to confirm %1 and cannot be loaded. Log in online "
                                 "as %2 now to settle it?")
                      .arg(c.waits, user));
        FlushClosedWindows();
        EXPECT_EQ(FindWindow(QStringLiteral("frmCharacterLoad")), nullptr);
        ASSERT_TRUE(frmUpload::Exists());
        EXPECT_TRUE(W()->isVisible());
        EXPECT_FALSE(frmMain::Instance()->isVisible());
        EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
        EXPECT_EQ(W()->VisiblePage(), 2);
        EXPECT_EQ(C<QLineEdit>(QStringLiteral("txtInfo(6)"))->text(), user);

        TypeKeys(C<QLineEdit>(QStringLiteral("txtInfo(7)")), QStringLiteral("secret1"));
        Click("cmdSubmitLogin");
        ASSERT_TRUE(WaitUntil([&] { return W()->VisiblePage() == 3; })) << Log().toStdString();
        EXPECT_EQ(C<QLabel>(QStringLiteral("txtCharacterName"))->text(), QStringLiteral("No Character"));
        if (c.kind == Kind::Received) {
            ASSERT_TRUE(WaitUntil([&] { return !fixture.Db().TransferStateOf(cy)->Unsettled(); })) << Log().toStdString();
            EXPECT_FALSE(store.Transfer(userId));  // let go there
        } else {
            ASSERT_TRUE(WaitUntil([&] { return Log().contains(c.settled); })) << Log().toStdString();
        }
        Click("cmdExit");
        FlushClosedWindows();
        ASSERT_TRUE(frmMain::Instance()->isVisible());

        // The list shows the result: loaded as any other, or gone.
        boxes.Clear();
        list = OpenList();
        ASSERT_NE(list, nullptr);
        if (c.kind == Kind::MarkedStored) {
            EXPECT_TRUE(Rows(list).isEmpty());
            EXPECT_FALSE(fixture.Db().Player_Get(cy));
            list->close();
        } else {
            ASSERT_EQ(Rows(list), QStringList{QStringLiteral("Cy\t4")});
            ClickRow(FindControl<QListWidget>(list, QStringLiteral("lstChar")), 0);
            LeftClick(FindControl<QPushButton>(list, QStringLiteral("cmdLoad")));
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
            EXPECT_EQ(CurrentPlayer()->PlayerNum(), cy);
            ASSERT_TRUE(fixture.Db().Player_Delete(cy));
            frmMain::Instance()->cmdUnload_Click();
        }
        FlushClosedWindows();
        boxes.Clear();
    }
}

// Logged in with no character loaded, every button that needs one says so
// and sends nothing.
TEST_F(LoadListOnlineTest, WithNoCharacterLoadedTheButtonsThatNeedOneSendNothing) {
    Accounts();
    W()->show();
    LogIn();
    if (HasFatalFailure()) return;
    EXPECT_EQ(C<QLabel>(QStringLiteral("txtCharacterName"))->text(), QStringLiteral("No Character"));
    struct Case {
        const char* button;
        const char* line;
        int code;  // the request the button would send
    };
    const Case cases[] = {
        {"cmdUpload", "No character is loaded: load one with Load Character in the main menu to upload it.", 3},
        {"cmdTransfer",
         "No character is loaded: load one with Load Character in the main menu to send it for transfer.", 37},
        {"cmdShop",
         "No character is loaded: load one with Load Character in the main menu to trade at the Online Trade Arena.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        EXPECT_TRUE(Log().endsWith(QString::fromLatin1(c.line) + QLatin1Char('\n'))) << Log().toStdString();
        if (c.code) {
            EXPECT_EQ(Online().Outstanding(c.code), 0);
        }
        EXPECT_TRUE(W()->isVisible());
        EXPECT_EQ(W()->VisiblePage(), 3);
    }
    // What went out reached the server as nothing: no character, no transfer.
    EXPECT_TRUE(store.UserCharacters(store.UserByName(QStringLiteral("wren"))->id).empty());
    EXPECT_FALSE(store.HasTransfer(store.UserByName(QStringLiteral("wren"))->id));
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
