// The online windows going while a box of their own waits for its answer: a
// lost connection (it closes the trading post), a completed transfer (it
// takes the online window back to the main menu) and the program-wide
// reset. The box closes when its window goes and nothing is freed under it;
// a box whose window stays waits for its answer.
#include "window_fixture.h"

#include "model/msgbox.h"
#include "model/programstate.h"
#include "online/characters.h"
#include "online/frmtrade.h"
#include "model/onlinestate.h"
#include "online/uploadcore.h"
#include "shell/frmmain.h"
#include "shell/qtmessageboxes.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

class OnlineBoxes;

struct Box {
    const char* what;
    std::function<void(OnlineBoxes&)> open;  // returns when the box's loop has
    bool ofTheTradingPost;
    bool onALockedPage = false;
};

struct Way {
    const char* what;
    std::function<void(OnlineBoxes&)> prepare;
    std::function<void(OnlineBoxes&)> go;
    bool takesTheOnlineWindow;
    bool takesTheTradingPost;
    bool locksThePages = false;
};

struct Case {
    const Box* box;
    const Way* way;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.box->what << ", " << c.way->what; }

class OnlineBoxes : public OnlineWindowTest, public ::testing::WithParamInterface<Case> {
public:
    using OnlineWindowTest::C;
    using OnlineWindowTest::Click;
    using OnlineWindowTest::W;
    void SetUp() override {
        OnlineWindowTest::SetUp();
        SetMessageBoxes(&realBoxes);
        frmMain::Instance()->hide();
        online = W();
        online->show();
        Online().SetSocketControl(&socket);
        socket.state = ISocketControl::kConnected;
        trade = frmTrade::Open();
        online->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The test's socket goes before the reset would let go of it.
        Online().SetSocketControl(nullptr);
        SetMessageBoxes(nullptr);
    }
    void Reply(const QString& plain) {
        socket.Arrive(Scrambled(onlinesettings::ShippedDefaultKey(), wire::ToWire(plain)));
    }

    QtMessageBoxes realBoxes;
    FakeSocketControl socket;
    QPointer<QWidget> online;
    QPointer<QWidget> trade;
    std::size_t sentBefore = 0;
};

const Box kBoxes[] = {
    {"the online window's removal box",
     [](OnlineBoxes& t) {
         t.W()->AddListEntry(QStringLiteral("lstPlayers"), QStringLiteral("Aldric"), 41);
         ClickRow(t.C<QListWidget>(QStringLiteral("lstPlayers")), 0);
         t.sentBefore = t.socket.sent.size();
         t.Click("cmdRemovePlayer");
     },
     false, true},
    {"the user options dialog", [](OnlineBoxes& t) { t.Click("cmdUserOptions"); }, false},
    {"a box over the trading post",
     [](OnlineBoxes& t) {
         t.trade->activateWindow();
         QApplication::processEvents();
         ASSERT_EQ(QApplication::activeWindow(), t.trade.data());
         MsgBox(QStringLiteral("The item could not be stored."));
     },
     true},
};

const Way kWays[] = {
    {"a lost connection", nullptr, [](OnlineBoxes& t) { t.socket.PeerClosed(); }, false, true},
    {"a completed transfer",
     [](OnlineBoxes& t) {
         // Logged in: the transfer is marked under the user's name. The
         // session key is the default key, so the test's replies stay readable.
         t.W()->Set_Buttons(2);
         t.C<QLineEdit>(QStringLiteral("txtInfo(6)"))->setText(QStringLiteral("wren"));
         t.socket.Connected();
         t.Reply(QStringLiteral("1|#S|") + onlinesettings::ShippedDefaultKey() + QStringLiteral("|x|hi|1|#none|EOF|"));
         Online().UploadWarn = num::True;
         Characters().cmdTransfer_Click();
         ASSERT_TRUE(Characters().PendingTransfer());
     },
     [](OnlineBoxes& t) { t.Reply(QStringLiteral("36|#S|EOF|")); }, true, true, true},
    {"the program-wide reset", nullptr, [](OnlineBoxes&) { ProgramState::ResetAll(); }, true, true},
};

TEST_P(OnlineBoxes, TheBoxClosesWithItsWindowAndNothingIsFreedUnderIt) {
    const Case& c = GetParam();
    if (c.way->prepare) c.way->prepare(*this);
    const bool boxGoes = c.box->ofTheTradingPost ? c.way->takesTheTradingPost : c.way->takesTheOnlineWindow;
    QPointer<QWidget> box;
    QWidget* owner = nullptr;
    bool stillOpen = false;
    WhenModal([&](QWidget* m) {
        box = m;
        owner = m->parentWidget();
        c.way->go(*this);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stillOpen = box && box->isVisible();
        // A box whose window stays is answered by the player, with no.
        if (stillOpen) {
            if (auto* dialog = qobject_cast<QDialog*>(box.data())) dialog->reject();
        }
    });
    c.box->open(*this);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner, c.box->ofTheTradingPost ? static_cast<QWidget*>(trade.data()) : online.data());
    EXPECT_EQ(stillOpen, !boxGoes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(online.isNull(), c.way->takesTheOnlineWindow);
    EXPECT_EQ(trade.isNull(), c.way->takesTheTradingPost);
    // The removal closed with its window asks the server for nothing.
    if (c.box == &kBoxes[0] && boxGoes) {
        EXPECT_EQ(socket.sent.size(), sentBefore);
    }
}

std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const Box& box : kBoxes)
        for (const Way& way : kWays) {
            // A transfer under way locks the page the removal is made on.
            if (box.onALockedPage && way.locksThePages) continue;
            out.push_back({&box, &way});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryBoxEveryWay, OnlineBoxes, ::testing::ValuesIn(Cases()));

}  // namespace
