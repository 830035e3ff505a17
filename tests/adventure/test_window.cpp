// The adventure window itself: its named controls and the mirror of the
// core's control model and log.
#include "adventure/controltable.h"
#include "adventure/frmhcdeath.h"
#include "adventure/frmoptions.h"
#include "adventure/frmstart.h"
#include "adventure/openadventure.h"
#include "adventure_env.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace advtest;

namespace {

class WindowTest : public AdventureTest {
protected:
    // Each test gets a fresh window built on the fixture's core. It is not shown unless the test
    // shows it.
    void SetUp() override {
        AdventureTest::SetUp();
        window = new frmStart(*core);
    }
    void TearDown() override {
        delete window;
        AdventureTest::TearDown();
    }
    frmStart* window = nullptr;
};

// An adventure whose load fails (its map cannot be built) is told in one
// box and leaves no adventure window behind, where its error used to go to
// the log of the window that closed with it: Begin Adventure then did
// nothing that the player could see.
TEST_F(AdventureTest, AnAdventureThatCannotLoadIsToldInABoxAndLeavesNoWindow) {
    // Every map build throws, whatever the dungeon number, so opening the adventure must fail and
    // return no window.
    Adventure().BuildMap = [](Int32) { throw BMError::InvalidUseOfNull(); };
    EXPECT_EQ(OpenAdventureWindow(2), nullptr);
    // Runs the event loop before counting, so a box raised through the event loop is counted too.
    QApplication::processEvents();
    ASSERT_EQ(boxes.Count(), 1u);
    // The box shows the thrown error's number and text as the error gives them.
    EXPECT_EQ(boxes.Last().text, QStringLiteral("94 - Invalid use of Null"));
    // A frmStart that is left behind but hidden still passes; only a visible one fails.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmStart*>(w) && w->isVisible());
}

TEST_F(WindowTest, EveryDesignedControlExistsUnderItsName) {
    // Timers are looked up as QTimer children and menu items as QAction children, with mPopupSys
    // skipped. Every other design entry must be a widget found under its name.
    for (const ControlDesign& s : AdventureControls()) {
        if (s.kind == ControlKind::Timer) {
            EXPECT_NE(window->findChild<QTimer*>(s.name), nullptr) << s.name.toStdString();
        } else if (s.kind == ControlKind::MenuItem) {
            if (s.name != QStringLiteral("mPopupSys")) {
                EXPECT_NE(window->findChild<QAction*>(s.name), nullptr) << s.name.toStdString();
            }
        } else {
            EXPECT_NE(FindControl<QWidget>(window, s.name), nullptr) << s.name.toStdString();
        }
    }
    // Indexed names such as "cmdExits(3)" are checked directly, so a control missing from the
    // design table still fails here.
    for (const char* name : {"txtDisplay", "cmdExits(0)", "cmdExits(3)", "cmdMantra(9)", "cmbSpell(4)", "llblMantra(4)",
                             "txtHitpoints(1)", "optPotion(7)", "TabMain", "TabTemple", "tabStore", "frMonster",
                             "frRoomItems", "frmShop", "frPub", "frTemple", "lstInv", "lstUseable", "lstShop", "lstPub"})
        EXPECT_NE(FindControl<QWidget>(window, QString::fromLatin1(name)), nullptr) << name;
}

// As the player first sees them: the window on every page of its tabs, and
// the display options on both of theirs.
TEST_F(WindowTest, TheWindowAndItsOptionsShowTheirCaptionsWholeAtTheirOwnSize) {
    Load();
    window->SetCaption(QStringLiteral("The Village of Palmino"));
    // Shown so the layout has its real size before the captions are measured.
    window->show();
    const auto everyPage = [](QWidget* top) {
        ExpectCaptionsWhole(top);
        for (QTabWidget* tabs : top->findChildren<QTabWidget*>()) {
            // A tab widget that is hidden within the window has no pages a player can reach, so it
            // is skipped.
            if (!tabs->isVisibleTo(top)) continue;
            for (int i = 0; i < tabs->count(); ++i) {
                // The page is changed by clicking its tab, as a player would. The assertion makes
                // sure the click landed before the captions are checked.
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(i).center());
                ASSERT_EQ(tabs->currentIndex(), i);
                SCOPED_TRACE(tabs->tabText(i).toStdString());
                ExpectCaptionsWhole(top);
            }
        }
    };
    everyPage(window);
    // The options window is made a child of the adventure window and then checked on each of its
    // own pages.
    frmOptions options(window);
    options.show();
    everyPage(&options);
}

// Model writes reach the widgets at once: nothing runs the event loop before the checks.
TEST_F(WindowTest, ModelChangesShowInTheWidgets) {
    auto& m = core->Controls();
    m.SetCaption(QStringLiteral("cmdShop"), QStringLiteral("Leave Shop"));
    m.SetEnabled(QStringLiteral("cmdExits(2)"), false);
    m.Clear(QStringLiteral("cmbMonsters"));
    m.AddItem(QStringLiteral("cmbMonsters"), QStringLiteral("Rat"), -2);
    m.AddItem(QStringLiteral("cmbMonsters"), QStringLiteral("Bat"), -3);
    m.SetListIndex(QStringLiteral("cmbMonsters"), 1);
    EXPECT_EQ(FindControl<QPushButton>(window, QStringLiteral("cmdShop"))->text(), QStringLiteral("Leave Shop"));
    EXPECT_FALSE(FindControl<QPushButton>(window, QStringLiteral("cmdExits(2)"))->isEnabled());
    auto* combo = FindControl<QComboBox>(window, QStringLiteral("cmbMonsters"));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    // The third argument of AddItem becomes the item's data; -3 was given for the second item and
    // is read back at index 1.
    EXPECT_EQ(combo->itemData(1).toInt(), -3);
}

TEST_F(WindowTest, LogLinesShowAsPlainTextInTheirColour) {
    // The markup is shown as literal text, each log line ends in a newline, and colour 0xFF
    // becomes pure red.
    core->Display(QStringLiteral("<b>Bold</b> & co"), 0xFF);
    auto* log = FindControl<QTextEdit>(window, QStringLiteral("txtDisplay"));
    EXPECT_EQ(log->toPlainText(), QStringLiteral("<b>Bold</b> & co\n"));
    QTextCursor cur(log->document());
    // Position 2 lies inside the first word, so it carries the line's colour.
    cur.setPosition(2);
    EXPECT_EQ(cur.charFormat().foreground().color(), QColor(255, 0, 0));
}

TEST_F(WindowTest, TheLogBoxFollowsTheCut) {
    // 1112 lines are written, and the box must equal the core's own log text with CRLF turned into
    // LF. Whatever the core trims from its log, the box trims too.
    for (int i = 0; i < 1112; ++i) core->Display(QStringLiteral("abcdefg"), 0xFFFF);
    auto* log = FindControl<QTextEdit>(window, QStringLiteral("txtDisplay"));
    EXPECT_EQ(log->toPlainText(), QString(core->LogText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

TEST_F(WindowTest, AChoiceInAListIsWrittenBackAndRunsItsClick) {
    // The populate hook runs during Load and puts two monsters in room 1, so the combo box has two
    // entries.
    populate = [this] {
        Place(Room(1), Monster(QStringLiteral("Rat")));
        Place(Room(1), Monster(QStringLiteral("Bat")));
    };
    Load();
    auto* combo = FindControl<QComboBox>(window, QStringLiteral("cmbMonsters"));
    ASSERT_EQ(combo->count(), 2);
    // Emitting activated stands for a user's choice: the index goes back into the model, and the
    // list's click fills txtMonsterInfo with the chosen monster's description.
    emit combo->activated(1);
    EXPECT_EQ(core->Controls().ListIndex(QStringLiteral("cmbMonsters")), 1);
    EXPECT_TRUE(core->Controls().Text(QStringLiteral("txtMonsterInfo")).contains(QStringLiteral("A Bat.")));
}

TEST_F(WindowTest, ANewWindowStartsWithAnEmptyLog) {
    Load();
    // The old adventure is unloaded and its window deleted before a new window is built on the
    // same core.
    core->Form_Unload();
    delete window;
    window = new frmStart(*core);
    // A new window starts with an empty core log and an empty log box. A later Load writes the
    // room's line first.
    EXPECT_TRUE(core->LogLines().empty());
    EXPECT_EQ(FindControl<QTextEdit>(window, QStringLiteral("txtDisplay"))->toPlainText(), QString());
    Load();
    EXPECT_EQ(core->LogLines().front().text, QStringLiteral("Room 1."));
}

TEST_F(WindowTest, TheCloseBoxEndsTheAdventureLikeEndAdventure) {
    int menus = 0;
    // Counts how often the main menu is asked for, which must be once.
    core->ShowMainMenu = [&] { ++menus; };
    Load();
    window->show();
    // Set after show but before close, so the window still exists for the fixture to delete.
    window->setAttribute(Qt::WA_DeleteOnClose, false);  // the fixture deletes it
    window->close();
    EXPECT_FALSE(core->Loaded());
    EXPECT_EQ(menus, 1);
    // Closing asks nothing, so no box is recorded.
    EXPECT_TRUE(boxes.Boxes().empty());  // the close box asks nothing
}

TEST_F(WindowTest, TheClockTicksOnlyWhileAnAdventureIsLoaded) {
    auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_NE(timer, nullptr);
    // The tick interval is already set when the window is built, before any adventure loads.
    EXPECT_EQ(timer->interval(), 2000);
    Load();
    EXPECT_TRUE(timer->isActive());
    // Loading starts only the tick timer; the spell timer stays off.
    EXPECT_FALSE(window->findChild<QTimer*>(QStringLiteral("timSpell"))->isActive());
    core->Form_Unload();
    EXPECT_FALSE(timer->isActive());
}
}  // namespace

namespace {

TEST(DeathScreen, ShowsItsCaptionAndTheVoicesWords) {
    frmHCDeath screen;
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("You have DIED!!!!"));
    // The window offers neither a maximise nor a minimise button.
    EXPECT_FALSE(screen.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(screen.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    auto* text = screen.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              QStringLiteral("Darkness ensues as you try desparetly to remain conscious. A voice speaks to you, \"It is "
                             "not your time, my child. Perhaps in another time, another place, your destiny will be "
                             "different.\" You have been slain, another victim of the Forsaken!"));
    // The label uses the exact font family the test names.
    EXPECT_EQ(text->font().family(), QStringLiteral("Tempus Sans ITC"));
    // Equal minimum and maximum sizes keep the screen at one fixed size.
    EXPECT_EQ(screen.minimumSize(), screen.maximumSize());
}

}  // namespace
