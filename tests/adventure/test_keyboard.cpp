// The key map on the core, and the window's keys, wimpy box, options button
// and notification-area icon.
#include "adventure/frmstart.h"
#include "adventure/notifytray.h"
#include "adventure/services.h"
#include "adventure_env.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>

using namespace advtest;

namespace {

// Records the clicks the key map makes, by control name.
class KeyTest : public AdventureTest {
protected:
    // Replaces each listed button's _Click handler with a recorder, so keys record what they would
    // click instead of playing. cmdSpell, cmdExits and cmdMantra are control arrays and record
    // their index through Ctl, matching names like "cmdSpell(0)" in the key table.
    void RecordClicks() {
        for (const char* base : {"cmdSpell", "cmdExits", "cmdAttack", "cmdGetAll", "cmdLook", "cmdTalk", "cmdGetGold",
                                 "cmdGive", "cmdEquip", "cmdDrop", "cmdUse", "cmdMantra"}) {
            const QString name = QString::fromLatin1(base);
            const bool array = name == QLatin1String("cmdSpell") || name == QLatin1String("cmdExits") ||
                               name == QLatin1String("cmdMantra");
            core->SetHandler(name + QStringLiteral("_Click"), [this, name, array](Int16 i) {
                clicks.push_back(array ? Ctl(name, i) : name);
            });
        }
    }
    // What the recorders have seen, in order; each test clears it before the stroke it checks.
    std::vector<QString> clicks;
};

TEST_F(KeyTest, EveryMappedKeyClicksItsButtonOnlyWhileTheButtonIsEnabled) {
    RecordClicks();
    // 49 and 53 reach spells 0 and 4, and 112 and 116 reach mantras 0 and 4, so the ends of each
    // array are checked.
    const std::vector<std::pair<Int16, const char*>> keys = {
        {49, "cmdSpell(0)"}, {53, "cmdSpell(4)"}, {219, "cmdExits(0)"}, {222, "cmdExits(1)"}, {191, "cmdExits(2)"},
        {186, "cmdExits(3)"}, {65, "cmdAttack"}, {71, "cmdGetAll"}, {76, "cmdLook"}, {84, "cmdTalk"},
        {79, "cmdGetGold"}, {73, "cmdGive"}, {69, "cmdEquip"}, {68, "cmdDrop"}, {85, "cmdUse"},
        {112, "cmdMantra(0)"}, {116, "cmdMantra(4)"},
    };
    for (const auto& [code, control] : keys) {
        SCOPED_TRACE(control);
        const QString name = QString::fromLatin1(control);
        clicks.clear();
        // The key map clicks a button only while the core's control state marks it enabled.
        core->Controls().SetEnabled(name, true);
        EXPECT_EQ(core->Key_Press(code), 0);
        EXPECT_EQ(clicks, std::vector<QString>{name});

        clicks.clear();
        core->Controls().SetEnabled(name, false);
        EXPECT_EQ(core->Key_Press(code), 0) << "a mapped key is swallowed even when it does nothing";
        EXPECT_TRUE(clicks.empty());
    }
}

TEST_F(KeyTest, KeysOutsideTheMapComeBackUnchangedAndDoNothing) {
    RecordClicks();
    // 48 and 54 sit just outside the spell keys 49 to 53, and 117 sits just past the last mantra
    // key. Unmapped codes come back unchanged so the caller can still use them.
    for (Int16 code : std::initializer_list<Int16>{48, 54, 66, 97, 117, 13, 37}) EXPECT_EQ(core->Key_Press(code), code);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(KeyTest, TheKeysPlayTheRoomsThemselves) {
    Load();
    core->Key_Press(219);  // North: the village to room 2
    EXPECT_EQ(player->Room(), Room(2));
    core->Key_Press(222);  // East to room 3
    EXPECT_EQ(player->Room(), Room(3));
    // Counts the log lines first, so the check reads the Look's own output and not older text.
    const auto before = core->LogLines().size();
    core->Key_Press(76);  // Look
    ASSERT_GT(core->LogLines().size(), before);
    EXPECT_EQ(core->LogLines()[before].text, QStringLiteral("Room 3."));
    core->Key_Press(186);  // West back to room 2
    EXPECT_EQ(player->Room(), Room(2));
}

TEST_F(KeyTest, TheWimpyBoxTakesDigitsAndBackspaceOnly) {
    // Covers every 7-bit code. Only digits and 8 come back as they are; every other code returns 0
    // so the box drops it.
    for (int c = 0; c < 128; ++c) {
        const bool kept = (c >= '0' && c <= '9') || c == 8;
        EXPECT_EQ(AdventureCore::txtWimpy_KeyPress(static_cast<Int16>(c)), kept ? c : 0) << c;
    }
}

TEST_F(KeyTest, LeavingTheWimpyBoxStoresItsNumber) {
    // The wimpy is set to 50 before each row, so "" reading 0 shows an empty box stores 0 rather
    // than leaving the old value.
    const std::vector<std::pair<const char*, Int16>> rows = {{"35", 35}, {"07", 7}, {"0", 0}, {"99", 99}, {"", 0}};
    for (const auto& [text, wimpy] : rows) {
        player->SetWimpy(50);
        core->Controls().SetText(QStringLiteral("txtWimpy"), QString::fromLatin1(text));
        core->txtWimpy_LostFocus();
        EXPECT_EQ(player->Wimpy(), wimpy) << '"' << text << '"';
    }
}

// --- the window -----------------------------------------------------------------

class WindowKeys : public KeyTest {
protected:
    // Room 2 gets its own North to room 3, so a key that moved twice from the village would end in
    // room 3.
    void SetUp() override {
        KeyTest::SetUp();
        // A second North beyond room 2 shows a key that acted twice.
        populate = [this] { Room(2)->Exits()->Add(QStringLiteral("North"), Room(3)); };
        window = new frmStart(*core);
        // Counts main-menu calls instead of opening one, so ending the adventure can be checked
        // without a second window.
        core->ShowMainMenu = [this] { ++mainMenus; };
        window->Form_Load();
        window->show();
    }
    void TearDown() override {
        // Clears the tray availability the icon tests force, so later tests see the default. The
        // QPointer is null if the window is already gone, and deleting null does nothing.
        NotifyTray::SetAvailableForTests(std::nullopt);
        delete window.data();
        KeyTest::TearDown();
    }

    template <typename T = QWidget>
    T* Widget(const char* name) {
        return FindControl<T>(window, QString::fromLatin1(name));
    }
    // One key stroke: press and release.
    static void Stroke(QWidget* to, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        // Sends straight to the given widget, bypassing focus, so the target gets the key even
        // when it is not focused.
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QApplication::sendEvent(to, &release);
    }

    QPointer<frmStart> window;
    int mainMenus = 0;
};

TEST_F(WindowKeys, AMappedKeyOnAFocusedExitButtonMovesOneRoom) {
    // The exit button's own key goes North once; ending in room 2 rather than 3 shows it was not
    // handled a second time.
    Stroke(Widget("cmdExits(0)"), Qt::Key_BracketLeft, Qt::NoModifier, QStringLiteral("["));
    EXPECT_EQ(player->Room(), Room(2));
}

TEST_F(WindowKeys, CtrlShiftAndAltLettersActLikeTheLetter) {
    RecordClicks();
    for (auto mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                      Qt::KeyboardModifiers(Qt::AltModifier)}) {
        clicks.clear();
        Stroke(Widget("txtDisplay"), Qt::Key_A, mods, QStringLiteral("a"));
        EXPECT_EQ(clicks, std::vector<QString>{QStringLiteral("cmdAttack")}) << mods.toInt();
    }
    // The caption's mnemonic (Alt+A) does not get the key as well.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
    // Starts the event unaccepted, so an accepted result must come from the window claiming the
    // key. That keeps the Alt+A shortcut from firing as well as the mapped click.
    override.ignore();
    QApplication::sendEvent(Widget("txtDisplay"), &override);
    EXPECT_TRUE(override.isAccepted());
}

TEST_F(WindowKeys, TypingIntoTheWimpyBoxIsNotMapped) {
    RecordClicks();
    auto* box = Widget<QLineEdit>("txtWimpy");
    box->clear();
    QApplication::setActiveWindow(window);
    box->setFocus();
    // The box's digit rule keeps 3 and 5 and drops the a, so the text is "35" and no game key
    // fires.
    Stroke(box, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    Stroke(box, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    Stroke(box, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    EXPECT_EQ(box->text(), QStringLiteral("35"));
    EXPECT_TRUE(clicks.empty());
    // Confirms the box still has focus, so F1 is tested as a key passing up from the focused box.
    ASSERT_EQ(QApplication::focusWidget(), box);
    // A key the box does not use passes up to the window: still not mapped.
    Stroke(window, Qt::Key_F1);
    EXPECT_TRUE(clicks.empty());
    // Losing focus stores the box's number as the wimpy, as txtWimpy_LostFocus does on the core.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(player->Wimpy(), 35);
}

// Typing a number leaves the keys in the box. Enter, or a click on anything
// that is no text box, hands them back to the game; the box keeps its rule
// and stores its number on the way out.
TEST_F(WindowKeys, EnterOrAClickElsewhereGivesTheKeysBackFromTheWimpyBox) {
    RecordClicks();
    auto* tabs = Widget<QTabWidget>("TabMain");
    auto* box = Widget<QLineEdit>("txtWimpy");
    QWidget* page = box->parentWidget();
    QLabel* caption = nullptr;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Enter Wimpy:")) caption = l;
    ASSERT_TRUE(caption);
    // Clicks the middle of the given tab on the tab bar, as a user would.
    const auto clickTab = [tabs](int i) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(i).center());
    };
    struct Way {
        const char* name;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"Enter", [] { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return); }},
        {"the box's caption", [caption] { QTest::mouseClick(caption, Qt::LeftButton); }},
        {"the page's ground", [page] { QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, {page->width() - 5, page->height() - 5}); }},
        {"the tab of its own page", [clickTab, tabs, page] { clickTab(tabs->indexOf(page)); }},
    };
    QApplication::setActiveWindow(window);
    int wimpy = 10;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way starts from the wimpy page with the box focused, because the way before it
        // moved focus elsewhere.
        clickTab(tabs->indexOf(page));
        ASSERT_TRUE(box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), box);
        box->selectAll();
        // A new number each time, so the stored wimpy proves this way stored it and not an earlier
        // one.
        ++wimpy;
        // The leading x is dropped by the digit rule, so only the number reaches the box.
        QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("x") + QString::number(wimpy));
        EXPECT_EQ(box->text(), QString::number(wimpy));
        clicks.clear();
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_L);
        EXPECT_TRUE(clicks.empty()) << "a letter typed into the box is no key of the game";

        way.leave();
        // After leaving, focus is off the box, the number is stored, and the same L that the box
        // ignored now clicks Look.
        EXPECT_NE(QApplication::focusWidget(), box);
        EXPECT_EQ(player->Wimpy(), wimpy);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_L);
        EXPECT_EQ(clicks, std::vector<QString>{QStringLiteral("cmdLook")});
    }
}

TEST_F(WindowKeys, TheWimpyBoxLooksAsDesigned) {
    auto* box = Widget<QLineEdit>("txtWimpy");
    // Two characters allow 0 to 99 only.
    EXPECT_EQ(box->maxLength(), 2);
    EXPECT_EQ(box->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(box->toolTip(), QStringLiteral("When youre hitpoints fall below a certain percentage level you you "
                                             "attempt to automatically run away. Set the percentage."));
}

TEST_F(WindowKeys, TheOptionsButtonOpensTheDisplayOptionsModally) {
    QString opened;
    // Gets the modal widget once it opens, records its name and closes it, so the button's click
    // can return.
    WhenModal([&opened](QWidget* m) {
        opened = m->objectName();
        m->close();
    });
    Widget<QPushButton>("cmdOptions")->click();
    EXPECT_EQ(opened, QStringLiteral("frmOptions"));
}

TEST_F(WindowKeys, TheIconsExitEndsTheAdventureAsClosingDoesAndLeavesNoIcon) {
    // Forces the tray to count as available, so minimizing hides the window behind an icon.
    NotifyTray::SetAvailableForTests(true);
    auto* tray = window->findChild<NotifyTray*>();
    ASSERT_TRUE(tray);
    window->setWindowState(Qt::WindowMinimized);
    // Lets the window react to the state change before its visibility and the icon are checked.
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(tray->IconShown());

    // Exit must unload the core and ask for the main menu exactly once, as closing the window
    // does, and remove the icon.
    window->findChild<QAction*>(QStringLiteral("mPopExit"))->trigger();
    EXPECT_FALSE(core->Loaded());
    EXPECT_EQ(mainMenus, 1);
    EXPECT_FALSE(tray->IconShown());
}

TEST_F(WindowKeys, TheIconsRestoreBringsTheWindowBack) {
    NotifyTray::SetAvailableForTests(true);
    auto* tray = window->findChild<NotifyTray*>();
    window->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    // Restore shows the window unminimized, removes the icon and keeps the adventure loaded.
    window->findChild<QAction*>(QStringLiteral("mPopRestore"))->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(tray->IconShown());
    EXPECT_TRUE(core->Loaded());
}

}  // namespace
