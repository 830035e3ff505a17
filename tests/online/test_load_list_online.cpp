// The online window without a character, against the real server on
// loopback: it refuses what needs one, sending nothing.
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
#include <QTest>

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
    static void ClickRow(QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
    }
    static QStringList Rows(QWidget* list) {
        QStringList rows;
        auto* l = FindControl<QListWidget>(list, QStringLiteral("lstChar"));
        for (int i = 0; i < l->count(); ++i) rows << l->item(i)->text();
        return rows;
    }

    ScriptedBoxes boxes;
};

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
