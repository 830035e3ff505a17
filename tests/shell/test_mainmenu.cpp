/*
 * Drives the singleton main menu against a fixture data file holding six dungeons, or none in the
 * empty variant. It covers the dungeon list, the lock line under the description, the character
 * and statistics panels, Begin Adventure and online options, the buttons' pressed look, the help
 * window's placement and the about box. Before each test the program folder is pointed at the data
 * file's folder, and afterwards the game windows are deleted. Message boxes are read back from a
 * ScriptedBoxes record. The adventure and online windows come from hooks installed through
 * GameEntry, so a test sees what the menu passes and what it does when a hook returns nothing or
 * throws.
 */
#include "mapgen/frmmakemap.h"
#include "model/globals.h"
#include "shell/gameentry.h"
#include "shell/frmabout.h"
#include "shell/graphicalbutton.h"
#include "shell/helpviewer.h"
#include "shell/mdlmain.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"
#include "windows_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString kLockLine = QStringLiteral("\r\nYou cannot enter this dungeon yet.");

class MainMenuTest : public ::testing::Test {
protected:
    // The default rows are numbered 1 to 4, 10 and 11, with 20, 3, 20, 20, 2 and 20 rooms. Dungeon
    // 2's three rooms give the too-few-rooms refusal, and dungeon 10's two rooms test the last
    // dungeon. The parameter lets EmptyMainMenuTest pass no rows.
    explicit MainMenuTest(const std::vector<DungeonRow>& dungeons = {{1, "The Old Mine", 20, "Below the village."},
                                                                       {2, "Small Cave", 3, "A cave."},
                                                                       {3, "Third Deep", 20, "Third."},
                                                                       {4, "Fourth Deep", 20, "Fourth."},
                                                                       {10, "The Last Dungeon", 2, "The end."},
                                                                       {11, "Beyond", 20, "Beyond the end."}})
        : fixture({{QStringLiteral("Dungeon"), DungeonSource(dungeons)}}) {}

    void SetUp() override {
        fixture.Open();
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
    }
    void TearDown() override {
        DeleteGameWindows();
        mdlMain::SetProgramFolder(QString());
    }

    // Every lookup and click goes to this one instance, so windows left from a test are removed in
    // TearDown.
    frmMain* Menu() { return frmMain::Instance(); }
    template <typename T>
    T* Control(const char* name) {
        // A missing control adds a non-fatal failure naming it, and the result is returned as
        // found.
        T* c = FindControl<T>(Menu(), QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A loaded character: any stored number will do for the menu.
    std::shared_ptr<clsPlayer> LoadCharacter(Int16 dungeon) {
        auto p = std::make_shared<clsPlayer>();
        p->SetPlayerNum(5);
        p->SetPlayerName(QStringLiteral("Bo"));
        // The dungeon set here is the highest open dungeon. The lock line and Begin Adventure
        // compare the selected number with it.
        p->SetDUNGEON(dungeon);
        CurrentPlayer() = p;
        return p;
    }
    void SelectDungeon(Int32 number) {
        auto* cmb = Control<QComboBox>("cmbDungeon");
        // findData maps a dungeon number to its combo row. A number that is not listed gives -1,
        // which clears the selection.
        cmb->setCurrentIndex(cmb->findData(number));
    }

    FixtureDb fixture;
    ScriptedBoxes boxes;
};

TEST_F(MainMenuTest, LoadsTheDungeonsInOrderAndSelectsTheFirst) {
    Menu()->Show();
    auto* cmb = Control<QComboBox>("cmbDungeon");
    // Six rows come back in the store's order, each carrying its dungeon number as item data. The
    // first row is selected, and the global CurrentDungeon follows the selection.
    ASSERT_EQ(cmb->count(), 6);
    const QStringList names = {QStringLiteral("The Old Mine"), QStringLiteral("Small Cave"),
                               QStringLiteral("Third Deep"),   QStringLiteral("Fourth Deep"),
                               QStringLiteral("The Last Dungeon"), QStringLiteral("Beyond")};
    const int numbers[] = {1, 2, 3, 4, 10, 11};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cmb->itemText(i), names[i]);
        EXPECT_EQ(cmb->itemData(i).toInt(), numbers[i]);
    }
    EXPECT_EQ(cmb->currentIndex(), 0);
    EXPECT_EQ(CurrentDungeon, 1);
    EXPECT_EQ(Menu()->windowTitle(), QStringLiteral("Welcome to Brindlemoor v1.1.5"));
    // Loading the menu raises no box.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(MainMenuTest, WithoutACharacterTheButtonsAreOffAndEveryDungeonIsLocked) {
    Menu()->Show();
    EXPECT_EQ(Control<QLabel>("txtName")->text(), QStringLiteral("No Character"));
    // These four buttons need a loaded character. The four checked next stay usable without one.
    for (const char* name : {"cmdUnload", "cmdChange", "cmdUpload", "cmdBegin"})
        EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name;
    for (const char* name : {"cmdCreate", "cmdLoad", "cmdHelp", "cmdClose"})
        EXPECT_TRUE(Control<QWidget>(name)->isEnabled()) << name;
    // The blank character's highest open dungeon is 0: even the first is locked.
    for (Int32 d : {1, 3, 10}) {
        SelectDungeon(d);
        EXPECT_TRUE(Control<QPlainTextEdit>("txtDungeonDesc")->toPlainText().endsWith(
            QStringLiteral("\nYou cannot enter this dungeon yet.")))
            << d;
    }
}

TEST_F(MainMenuTest, TheLockLineFollowsTheHighestOpenDungeon) {
    struct Case {
        Int16 open;
        Int32 dungeon;
        bool locked;
    };
    // With open at 3, dungeons 1 and 3 are free while 4 and 11 are locked. With open at 11,
    // dungeon 10 is free, and with open at 0 even dungeon 1 is locked.
    const Case cases[] = {{3, 1, false}, {3, 3, false}, {3, 4, true}, {3, 11, true}, {11, 10, false}, {0, 1, true}};
    Menu()->Show();
    for (const Case& c : cases) {
        LoadCharacter(c.open);
        Menu()->Show();  // activation refreshes the description
        SelectDungeon(c.dungeon);
        const QString desc = Control<QPlainTextEdit>("txtDungeonDesc")->toPlainText();
        // The expected text is built from the store's description, so only the added lock line is
        // what the case decides.
        const QString plain = fixture.Db().Dungeon_Get_Desc(c.dungeon);
        // The text box shows the line break as one character.
        EXPECT_EQ(desc, c.locked ? plain + QStringLiteral("\nYou cannot enter this dungeon yet.") : plain)
            << "open " << c.open << " dungeon " << c.dungeon;
        // Selecting a row also sets the global CurrentDungeon, which Begin Adventure hands to the
        // adventure hook.
        EXPECT_EQ(CurrentDungeon, c.dungeon);
    }
}

TEST_F(MainMenuTest, TheStatisticsPanelShowsOnlyBonusesAboveZeroInGreen) {
    struct Case {
        Int16 bonus;
        bool green;
    };
    const QColor black(0, 0, 0), green(0, 0xFF, 0);
    // Bonuses of -3 and 0 leave the base figures in black. Only 3 is added and turns the label
    // green, so strength 10 shows as 13.
    for (const Case& c : {Case{-3, false}, Case{0, false}, Case{3, true}}) {
        auto p = LoadCharacter(1);
        p->SetStren(10);
        p->SetWisdom(11);
        p->SetIntel(12);
        p->SetCon(14);
        p->SetDex(13);
        p->SetAC(20);
        p->SetHitPointsMax(60);
        p->SetManaMax(50);
        auto& b = *p->Bonuses();
        b.SetStr(c.bonus);
        b.SetWis(c.bonus);
        b.SetIntel(c.bonus);
        b.SetCon(c.bonus);
        b.SetDex(c.bonus);
        b.SetAC(c.bonus);
        b.SetHP(c.bonus);
        b.SetMana(c.bonus);
        Menu()->Show();
        const Int16 add = c.green ? c.bonus : 0;
        const std::pair<const char*, int> boosted[] = {{"txtstr", 10},   {"txtWis", 11},         {"txtInt", 12},
                                                       {"txtCon", 14},   {"txtDex", 13},         {"txtArmor", 20},
                                                       {"txtHitpointsMax", 60}, {"txtManaMax", 50}};
        for (const auto& [name, base] : boosted) {
            auto* l = Control<QLabel>(name);
            EXPECT_EQ(l->text(), QString::number(base + add)) << name << " bonus " << c.bonus;
            EXPECT_EQ(l->palette().color(QPalette::WindowText), c.green ? green : black)
                << name << " bonus " << c.bonus;
        }
    }
}

TEST_F(MainMenuTest, TheCharacterPanelShowsTheRecordAndTheHardcoreMark) {
    auto p = LoadCharacter(2);
    // The label uses plain text format, so the tags in the name show as written rather than as
    // bold.
    p->SetPlayerName(QStringLiteral("<b>Bo</b>"));
    p->SetPlayerDesc(QStringLiteral("A quiet one."));
    p->SetGold(1234);
    p->SetLevel(7);
    p->SetDeaths(2);
    p->SetHitPointsMax(80);
    p->SetHitpoints(75);
    // With hardcore set to -1 the HARDCORE label shows.
    p->SetHardcore(-1);
    Menu()->Show();
    auto* name = Control<QLabel>("txtName");
    EXPECT_EQ(name->text(), QStringLiteral("<b>Bo</b>"));
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(Control<QPlainTextEdit>("txtDesc")->toPlainText(), QStringLiteral("A quiet one."));
    EXPECT_EQ(Control<QLabel>("txtGold")->text(), QStringLiteral("1234"));
    EXPECT_EQ(Control<QLabel>("txtLevel")->text(), QStringLiteral("7"));
    EXPECT_EQ(Control<QLabel>("txtDeaths")->text(), QStringLiteral("2"));
    EXPECT_EQ(Control<QLabel>("txtHitPoints")->text(), QStringLiteral("75"));
    EXPECT_EQ(Control<QLabel>("lblHardcore")->text(), QStringLiteral("HARDCORE"));
    for (const char* b : {"cmdUnload", "cmdChange", "cmdUpload", "cmdBegin"})
        EXPECT_TRUE(Control<QWidget>(b)->isEnabled()) << b;

    // Unloading blanks the panel and locks every dungeon again.
    Control<QPushButton>("cmdUnload")->click();
    // Unloading leaves a blank player numbered -1 rather than no player, because CurrentPlayer()
    // is still dereferenced here.
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_EQ(name->text(), QStringLiteral("No Character"));
    EXPECT_TRUE(Control<QLabel>("txtGold")->text().isEmpty());
    EXPECT_TRUE(Control<QLabel>("lblHardcore")->text().isEmpty());
    EXPECT_TRUE(Control<QPlainTextEdit>("txtDesc")->toPlainText().isEmpty());
    EXPECT_TRUE(Control<QPlainTextEdit>("txtDungeonDesc")->toPlainText().endsWith(
        QStringLiteral("You cannot enter this dungeon yet.")));
    EXPECT_FALSE(Control<QWidget>("cmdBegin")->isEnabled());
}

// Begin Adventure's refusals and its road into the adventure.
struct BeginCase {
    // playerNum -1 makes the loaded character count as none, which gives the refusal that asks to
    // load or create one.
    const char* label;
    Int32 playerNum;
    Int16 open;
    Int32 dungeon;  // 0: no entry selected
    const char* text;  // nullptr: the adventure starts
    const char* title;
    bool mapWindow;
};

TEST_F(MainMenuTest, BeginAdventureRefusesOrStartsAsTheTableSays) {
    const char* const selectTitle = "Select a dungeon";
    const BeginCase cases[] = {
        {"no character", -1, 3, 3, "Please load or create a new character.", "Brindlemoor", false},
        {"no selection", 5, 3, 0, "Please select a dungeon before starting a game.", selectTitle, false},
        {"open dungeon", 5, 3, 3, nullptr, nullptr, true},
        {"locked dungeon", 5, 3, 4, "You must complete a previous Dungeon.", selectTitle, false},
        {"above ten, still locked", 5, 3, 11, "You must complete a previous Dungeon.", selectTitle, false},
        {"above ten, open", 5, 11, 11,
         "This dungeon is currently unavailabe in this version. Please select another dungeon.", selectTitle, false},
        {"the last dungeon", 5, 10, 10, nullptr, nullptr, false},
        {"too few rooms", 5, 3, 2, "This dungeon has too few rooms to be entered. Please select another dungeon.",
         selectTitle, false},
    };
    int mapShown = 0;
    int adventures = 0;
    QWidget adventure;
    adventure.setObjectName(QStringLiteral("frmStart"));
    // This hook takes the place of building the adventure window. It checks the dungeon passed
    // against CurrentDungeon and that the menu is already hidden. It counts the map window if it
    // was showing, unloads it and returns a plain widget, which the menu then titles.
    GameEntry::InstallAdventure([&](Int32 dungeon) -> QWidget* {
        ++adventures;
        EXPECT_EQ(dungeon, CurrentDungeon);
        // The menu has hidden itself before the map is built.
        EXPECT_FALSE(Menu()->isVisible());
        // Of the table's rows, only the open dungeon 3 expects the map window. The last dungeon
        // starts its adventure without one.
        if (frmMakeMap::Exists() && frmMakeMap::Instance()->isVisible()) ++mapShown;
        frmMakeMap::Unload();
        return &adventure;
    });
    for (const BeginCase& c : cases) {
        SCOPED_TRACE(c.label);
        LoadCharacter(c.open)->SetPlayerNum(c.playerNum);
        Menu()->Show();
        if (c.dungeon)
            SelectDungeon(c.dungeon);
        else
            Control<QComboBox>("cmbDungeon")->setCurrentIndex(-1);
        boxes.Clear();
        mapShown = adventures = 0;
        // The title is cleared so the check below proves the menu set it to this case's dungeon
        // name.
        adventure.setWindowTitle(QString());

        Menu()->cmdBegin_Click();
        if (c.text) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, QString::fromLatin1(c.text));
            EXPECT_EQ(boxes.Last().title, QString::fromLatin1(c.title));
            EXPECT_EQ(boxes.Last().buttons(), box::Buttons::OkOnly);
            EXPECT_TRUE(Menu()->isVisible());
            EXPECT_EQ(adventures, 0);
            // After a dungeon refusal, focus returns to the dungeon list. The no-character case is
            // left out of this check.
            if (c.playerNum != -1) {
                EXPECT_EQ(Menu()->focusWidget(), Control<QWidget>("cmbDungeon"));
            }
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_FALSE(Menu()->isVisible());
            EXPECT_EQ(adventures, 1);
            EXPECT_EQ(adventure.windowTitle(), fixture.Db().Dungeon_Get_Name(c.dungeon));
            EXPECT_EQ(CurrentDungeon, c.dungeon);
        }
        EXPECT_EQ(mapShown, c.mapWindow ? 1 : 0);
    }
}

// A window that opens nothing, or fails while opening, never leaves the
// player without a window: the menu comes back and the progress window goes.
TEST_F(MainMenuTest, AnEntryThatOpensNothingBringsTheMenuBack) {
    struct Case {
        const char* label;
        bool online;
        bool fails;
    };
    const Case cases[] = {{"adventure, nothing", false, false},
                          {"adventure, fails", false, true},
                          {"online, nothing", true, false},
                          {"online, fails", true, true}};
    // The captured flag lets one pair of hooks serve all four cases.
    bool fails = false;
    GameEntry::InstallAdventure([&](Int32) -> QWidget* {
        if (fails) throw std::runtime_error("no window");
        return nullptr;
    });
    GameEntry::InstallOnline([&]() -> QWidget* {
        if (fails) throw std::runtime_error("no window");
        return nullptr;
    });
    LoadCharacter(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Menu()->Show();
        SelectDungeon(3);
        fails = c.fails;
        const auto click = [&] { c.online ? Menu()->cmdUpload_Click() : Menu()->cmdBegin_Click(); };
        // When a hook throws, the exception leaves the click. The menu must still be visible and
        // no map window may remain.
        if (c.fails)
            EXPECT_THROW(click(), std::runtime_error);
        else
            click();
        EXPECT_TRUE(Menu()->isVisible());
        EXPECT_FALSE(frmMakeMap::Exists());
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

class EmptyMainMenuTest : public MainMenuTest {
protected:
    // Passing no rows leaves the fixture's Dungeon source empty.
    EmptyMainMenuTest() : MainMenuTest({}) {}
};

TEST_F(EmptyMainMenuTest, TheNoDungeonsEntryIsListedAndRefused) {
    int adventures = 0;
    GameEntry::InstallAdventure([&](Int32) -> QWidget* {
        ++adventures;
        return nullptr;
    });
    LoadCharacter(10);
    Menu()->Show();
    auto* cmb = Control<QComboBox>("cmbDungeon");
    // With no dungeons the combo holds one placeholder whose data is -1, and CurrentDungeon
    // follows it. Begin Adventure refuses it before the hook is called.
    ASSERT_EQ(cmb->count(), 1);
    EXPECT_EQ(cmb->itemText(0), QStringLiteral("No dungeons available"));
    EXPECT_EQ(cmb->itemData(0).toInt(), -1);
    EXPECT_EQ(CurrentDungeon, -1);
    Menu()->cmdBegin_Click();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("There is no dungeon to enter. The game data file holds no dungeons."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Select a dungeon"));
    EXPECT_EQ(adventures, 0);
    EXPECT_TRUE(Menu()->isVisible());
}

TEST_F(MainMenuTest, ChangeAndOnlineRefuseWithoutACharacter) {
    Menu()->Show();
    // Both clicks come without a character, and each must raise exactly one box. The two boxes
    // share the same title.
    Menu()->cmdChange_Click();
    Menu()->cmdUpload_Click();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Please load or create a new character."));
    EXPECT_EQ(boxes.Boxes()[1].text,
              QStringLiteral("Please load or create a new character. This is the character you will be using the "
                             "online options with."));
    for (const auto& b : boxes.Boxes()) EXPECT_EQ(b.title, QStringLiteral("Brindlemoor"));
    EXPECT_TRUE(Menu()->isVisible());
    // The refused change click must not have created the change window.
    EXPECT_EQ(FindWindow(QStringLiteral("frmChange")), nullptr);
}

TEST_F(MainMenuTest, OnlineOptionsHidesTheMenuAndShowsTheOnlineWindow) {
    QWidget online;
    int shown = 0;
    // The hook shows its own window. Once a window comes back, the menu hides itself.
    GameEntry::InstallOnline([&]() -> QWidget* {
        ++shown;
        online.show();
        return &online;
    });
    LoadCharacter(1);
    Menu()->Show();
    Menu()->cmdUpload_Click();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(Menu()->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(MainMenuTest, TheBottomRowShowsItsPressedLook) {
    LoadCharacter(1);  // every button enabled: a disabled one takes no press
    Menu()->Show();
    // The rest face is light blue and the pressed face is light grey. Each button must return to
    // the rest face on release.
    const QColor rest(0xC0, 0xC0, 0xFF), pressed(0xE0, 0xE0, 0xE0);
    for (const char* name :
         {"cmdCreate", "cmdLoad", "cmdUnload", "cmdChange", "cmdUpload", "cmdBegin", "cmdHelp", "cmdClose"}) {
        auto* b = Control<GraphicalButton>(name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->FaceColor(), rest) << name;
        EXPECT_EQ(b->font().family(), QStringLiteral("Arial"));
        EXPECT_DOUBLE_EQ(b->font().pointSizeF(), 8.25);
        // The right button presses no click, so nothing opens.
        const QPointF at(5, 5);
        // A right-button press still sets the pressed face, and its release restores the rest
        // face. Neither opens anything.
        QMouseEvent down(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                         Qt::NoModifier);
        QApplication::sendEvent(b, &down);
        EXPECT_EQ(b->FaceColor(), pressed) << name;
        QMouseEvent up(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(b, &up);
        EXPECT_EQ(b->FaceColor(), rest) << name;
    }
    // The help caption keeps its leading space.
    EXPECT_EQ(Control<QWidget>("cmdHelp")->property("text").toString(), QStringLiteral(" Help File"));
    EXPECT_EQ(Control<QWidget>("cmdCreate")->toolTip(), QStringLiteral("Create a new adventurer."));
    EXPECT_TRUE(Menu()->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(MainMenuTest, HelpOpensTheHelpFileAndIgnoresAMissingOne) {
    Menu()->Show();
    Menu()->cmdHelp_Click();  // no help file in this folder
    EXPECT_EQ(HelpViewer::Current(), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);

    // The help file is written into the program folder, which is the fixture's folder, under the
    // name the menu opens. Its HTML is shown by the viewer's browser.
    QFile help(QDir(mdlMain::ProgramFolder()).filePath(QStringLiteral("bmhelp.hlp")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<html><body><h1>How to play</h1><p>Press <b>Begin Adventure</b>.</p></body></html>");
    help.close();
    // This time the real button click is used, so the button's connection to the handler is
    // exercised too.
    Control<QPushButton>("cmdHelp")->click();
    ASSERT_NE(HelpViewer::Current(), nullptr);
    EXPECT_TRUE(HelpViewer::Current()->isVisible());
    EXPECT_TRUE(HelpViewer::Current()->Browser()->toPlainText().contains(QStringLiteral("How to play")));
    EXPECT_TRUE(Menu()->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

// The help opens beside the menu, or over its middle when the screen has no
// room beside it, and never over the buttons along its bottom.
TEST_F(MainMenuTest, HelpOpensClearOfTheMenusButtons) {
    QFile help(QDir(mdlMain::ProgramFolder()).filePath(QStringLiteral("bmhelp.hlp")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<html><body><h1>How to play</h1></body></html>");
    help.close();
    Menu()->Show();
    QTest::mouseClick(Control<QPushButton>("cmdHelp"), Qt::LeftButton);
    ASSERT_NE(HelpViewer::Current(), nullptr);
    // The frame geometry includes the window frame, so the title bar also has to stay clear of the
    // buttons.
    const QRect helpFrame = HelpViewer::Current()->frameGeometry();
    QWidget* row = Control<QWidget>("cmdCreate")->parentWidget();
    // This is the button row's rectangle in screen coordinates, the space the help frame must not
    // cross.
    const QRect buttons(row->mapToGlobal(QPoint(0, 0)), row->size());
    EXPECT_FALSE(helpFrame.intersects(buttons)) << helpFrame.y() << "+" << helpFrame.height() << " over " << buttons.y();
    EXPECT_TRUE(Menu()->screen()->availableGeometry().contains(helpFrame));
}

TEST(HelpPlacement, BesideTheMenuWhenTheScreenHasRoomElseOverItsMiddle) {
    const QSize wanted(720, 560), least(320, 240);
    enum Side { Right, Left, Over };
    struct Case {
        const char* name;
        QRect screen, menu;
        Side side;
        int width;  // of the help window
    };
    // In both Right cases the width is 8 pixels less than the room from the menu's right edge to
    // the screen's: 1920 - 1260 = 660 gives 652, and 1280 - 939 = 341 gives 333. A desktop panel
    // leaves 301 pixels on the left, under the least width of 320, so the help goes right. At 1024
    // wide, each side has 212 pixels, so the help goes over the menu.
    const Case cases[] = {
        {"wide screen", {0, 0, 1920, 1080}, {660, 200, 600, 640}, Right, 652},
        {"the menu at the right edge", {0, 0, 1920, 1080}, {1300, 200, 600, 640}, Left, 720},
        {"narrow room on both sides", {0, 0, 1280, 1024}, {341, 190, 598, 645}, Right, 333},
        {"a desktop panel at the left", {40, 0, 1240, 1024}, {341, 190, 598, 645}, Right, 333},
        {"no room beside", {0, 0, 1024, 768}, {212, 60, 600, 640}, Over, 720},
        {"a small screen", {0, 0, 800, 600}, {100, -20, 600, 640}, Over, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buttons are taken to begin 50 pixels above the menu's bottom edge.
        const int buttonsTop = c.menu.bottom() - 50;
        const QRect at = HelpViewer::Placement(c.screen, c.menu, buttonsTop, wanted, least);
        EXPECT_TRUE(c.screen.contains(at));
        EXPECT_EQ(at.width(), c.width);
        EXPECT_GE(at.height(), least.height());
        switch (c.side) {
        case Right: EXPECT_GT(at.left(), c.menu.right()); break;
        case Left: EXPECT_LT(at.right(), c.menu.left()); break;
        case Over:
            EXPECT_LT(at.bottom(), buttonsTop);
            // Over the menu, the help is centred on the menu's middle, moved in just enough to
            // stay on screen. One pixel is allowed for rounding.
            EXPECT_NEAR(at.center().x(), std::clamp(c.menu.center().x(), c.screen.left() + at.width() / 2,
                                                    c.screen.right() - at.width() / 2),
                        1);
            break;
        }
        if (c.side != Over) {
            // Beside the menu the full wanted height of 560 is kept. Over the menu only the least
            // height of 240 is required, since the window must end above the buttons.
            EXPECT_EQ(at.height(), wanted.height());
        }
    }
}

TEST_F(MainMenuTest, TheBuiltHelpFileLiesBesideTheProgramAndReads) {
    // This reads the help file from the build output folder rather than a written one, and checks
    // that its main topics are present.
    const QString path = QDir(QStringLiteral(BM_BINARY_DIR)).filePath(QStringLiteral("bmhelp.hlp"));
    ASSERT_TRUE(HelpViewer::Open(path));
    const QString text = HelpViewer::Current()->Browser()->toPlainText();
    for (const char* topic : {"The main menu", "Making a character", "Dungeons", "The adventure screen", "Keys",
                              "The village"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(topic))) << topic;
}

TEST_F(MainMenuTest, ThePictureOpensOneAboutBoxBesideTheMenu) {
    Menu()->Show();
    // The picture opens a modeless about box that leaves the menu showing. A second click brings
    // back the same box.
    Menu()->Image1_Click();
    frmAbout* first = frmAbout::Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(Menu()->isVisible());
    EXPECT_FALSE(first->isModal());
    Menu()->Image1_Click();
    EXPECT_EQ(frmAbout::Current(), first);
    int abouts = 0;
    // Counting top-level widgets by object name shows that no second about box exists, even a
    // hidden one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("frmAbout")) ++abouts;
    EXPECT_EQ(abouts, 1);
}

TEST_F(MainMenuTest, ExitGameClosesTheMenu) {
    Menu()->Show();
    // A real click goes through the close button's connection, and the menu must end hidden.
    Control<QPushButton>("cmdClose")->click();
    EXPECT_FALSE(Menu()->isVisible());
}

}  // namespace
