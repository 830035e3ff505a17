/*
 * Tests of the new-character window, driven from the main menu's create command. The fixture opens
 * a data file, points the program folder at it and opens the window; each test then clicks its
 * controls and checks the labels, the current character, the stored rows and the message boxes.
 * Rolls use scripted random draws that are installed only around the call that rolls, so each
 * statistic is fixed. Store failures are forced either through the fault hook or with a database
 * trigger, and the tests check that a failed Finish leaves the window open and nothing stored.
 */
#include "datastore/faultpoint.h"
#include "model/random.h"
#include "shell/frmnewchar.h"
#include "shell/mdlmain.h"
#include "support/datastore_peek.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/widget_helpers.h"
#include "windows_support.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class NewCharTest : public ::testing::Test {
protected:
    // The content is a parameter so that a derived fixture can open the same window over changed
    // data; by default it is the character window's content.
    explicit NewCharTest(const QMap<QString, QString>& content = Content()) : fixture(content) {}
    static QMap<QString, QString> Content() { return CharacterWindowContent(); }
    // The data file must be open and the program folder set before the menu is shown, because the
    // create command opens the window from that state.
    void SetUp() override {
        fixture.Open();
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
        frmMain::Instance()->Show();
        frmMain::Instance()->cmdCreate_Click();
        window = qobject_cast<frmNewChar*>(FindWindow(QStringLiteral("frmNewChar")));
        // Every test uses the window, so a missing one stops the test here instead of failing on a
        // null pointer later.
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The fault hook, the game windows and the program folder are global, so each one is reset
        // here to keep them from reaching the next test.
        SetFaultHook({});
        DeleteGameWindows();
        mdlMain::SetProgramFolder(QString());
    }
    template <typename T>
    T* Control(const QString& name) {
        // A missing control is reported with its name so that a failure says which control was
        // looked for.
        T* c = FindControl<T>(window, name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    QString Shown(const char* label) { return Control<QLabel>(QString::fromLatin1(label))->text(); }
    // The scripted source is installed only for the click and removed straight after it;
    // Remaining() being zero proves that the roll took every scripted draw and no more.
    void Roll(std::initializer_list<float> draws) {
        ScriptedRandomSource src(draws);
        SetRandomSource(&src);
        Control<QPushButton>(QStringLiteral("cmdReRoll"))->click();
        SetRandomSource(nullptr);
        EXPECT_EQ(src.Remaining(), 0u);
    }

    // The fixture's data file is the store that Finish writes to and that the tests read back.
    FixtureDb fixture;
    // Message boxes the window raises are gathered here, and the tests read their text and count
    // from it.
    ScriptedBoxes boxes;
    // The window is reopened and set again in tests that close it.
    frmNewChar* window = nullptr;
};

TEST_F(NewCharTest, OpensOnThePageOfNameAndRaceWithHumanChosen) {
    EXPECT_FALSE(frmMain::Instance()->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Character"));
    EXPECT_TRUE(Control<QGroupBox>(QStringLiteral("frDesc"))->isVisible());
    EXPECT_FALSE(Control<QGroupBox>(QStringLiteral("frStats"))->isVisible());
    EXPECT_TRUE(Control<QPushButton>(QStringLiteral("cmdClose"))->isVisible());
    EXPECT_EQ(Control<QLineEdit>(QStringLiteral("txtName"))->text(), QStringLiteral("New Character"));
    EXPECT_TRUE(Control<QRadioButton>(QStringLiteral("optRace(0)"))->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(QStringLiteral("optGender(0)"))->isChecked());
    EXPECT_EQ(Shown("lblRace"), frmNewChar::RaceText(0));
    for (const char* v : {"txtStr", "txtWis", "txtDex", "txtInt", "txtCon", "txtHitpoints", "txtMana", "txtGold"})
        EXPECT_EQ(Shown(v), QStringLiteral("?")) << v;
    // A PlayerNum of -1 marks a character that has not been stored yet, and the later tests rely
    // on it.
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_EQ(CurrentPlayer()->Race(), 0);
}

TEST_F(NewCharTest, RaceAndGenderAreWrittenAsSoonAsChosen) {
    const char* const captions[5] = {"Human", "Elf", "Troll", "Dwarf", "Gnome"};
    // Counting down from Gnome means every click changes the race, since Human starts checked; the
    // loop also ends back on Human.
    for (int i = 4; i >= 0; --i) {
        auto* o = Control<QRadioButton>(QStringLiteral("optRace(%1)").arg(i));
        EXPECT_EQ(o->text(), QString::fromLatin1(captions[i]));
        o->click();
        EXPECT_EQ(CurrentPlayer()->Race(), i);
        EXPECT_EQ(Shown("lblRace"), frmNewChar::RaceText(i));
    }
    Control<QRadioButton>(QStringLiteral("optGender(1)"))->click();
    EXPECT_EQ(CurrentPlayer()->Sex(), 1);
    Control<QRadioButton>(QStringLiteral("optGender(0)"))->click();
    EXPECT_EQ(CurrentPlayer()->Sex(), 0);
}

// Draws 0.1, 0.3, 0.5, 0.7 and 0.999 go to each race's five statistics in
// its own order and ranges.
TEST_F(NewCharTest, RollStatsDrawsInEachRacesOrderAndRanges) {
    Control<QPushButton>(QStringLiteral("Command1"))->click();  // to page 2 (a roll we replace)
    for (const RaceRoll& c : RaceRolls()) {
        CurrentPlayer()->SetRace(c.race);
        ScriptedRandomSource src{0.1f, 0.3f, 0.5f, 0.7f, 0.999f};
        SetRandomSource(&src);
        window->Roll_Stats();
        SetRandomSource(nullptr);
        // Every race takes exactly five draws, whatever its order of statistics.
        EXPECT_EQ(src.Draws(), 5) << "race " << c.race;
        const std::pair<const char*, qint64> shown[] = {
            {"txtStr", c.stats.Str},   {"txtWis", c.stats.Wis}, {"txtDex", c.stats.Dex},
            {"txtInt", c.stats.Intel}, {"txtCon", c.stats.Con}, {"txtHitpoints", c.stats.Hitpoints},
            {"txtMana", c.stats.Mana}, {"txtGold", c.stats.Gold}};
        for (const auto& [label, value] : shown)
            EXPECT_EQ(Shown(label), QString::number(value)) << "race " << c.race << " " << label;
    }
}

TEST_F(NewCharTest, HitPointsAndManaRoundOncePerStepThenTakeTheWholePart) {
    struct Case {
        Int16 race;
        float conDraw;
        int con, hp;
    };
    // Constitution is the first draw of every race.
    const Case cases[] = {{0, 0.75f, 16, 57}, {3, 0.7f, 18, 59}, {0, 0.0f, 5, 52}, {2, 0.99f, 27, 63}};
    Control<QPushButton>(QStringLiteral("Command1"))->click();
    for (const Case& c : cases) {
        CurrentPlayer()->SetRace(c.race);
        // Only the Constitution draw varies here. The second draw is 0.3 and the rest are zero, so
        // from Constitution 5 up to 27 the hit points go only from 52 to 63.
        ScriptedRandomSource src{c.conDraw, 0.3f, 0.0f, 0.0f, 0.0f};
        SetRandomSource(&src);
        window->Roll_Stats();
        SetRandomSource(nullptr);
        EXPECT_EQ(Shown("txtCon"), QString::number(c.con));
        EXPECT_EQ(Shown("txtHitpoints"), QString::number(c.hp)) << "Con " << c.con;
    }
    // The Human of Constitution 16 and Intelligence 9 has 57 hit points and 54 mana.
    CurrentPlayer()->SetRace(0);
    ScriptedRandomSource src{0.75f, 0.3f, 0.0f, 0.0f, 0.0f};
    SetRandomSource(&src);
    window->Roll_Stats();
    SetRandomSource(nullptr);
    EXPECT_EQ(Shown("txtInt"), QStringLiteral("9"));
    EXPECT_EQ(Shown("txtMana"), QStringLiteral("54"));
}

TEST_F(NewCharTest, NextRollsWithTheChosenRaceAndBackKeepsTheValues) {
    // The race is chosen before Next, so the roll that Next makes uses the Troll's order and
    // ranges.
    Control<QRadioButton>(QStringLiteral("optRace(2)"))->click();  // Troll: Con 23 first
    ScriptedRandomSource src{0.99f, 0.0f, 0.0f, 0.0f, 0.0f};
    SetRandomSource(&src);
    Control<QPushButton>(QStringLiteral("Command1"))->click();
    SetRandomSource(nullptr);
    // Next rolls once, and that roll takes all five draws.
    EXPECT_EQ(src.Draws(), 5);
    EXPECT_FALSE(Control<QGroupBox>(QStringLiteral("frDesc"))->isVisible());
    EXPECT_TRUE(Control<QGroupBox>(QStringLiteral("frStats"))->isVisible());
    EXPECT_EQ(Shown("txtCon"), QStringLiteral("27"));

    // Back only switches the page. The rolled Constitution is still shown afterwards, so going
    // back does not clear or reroll it.
    Control<QPushButton>(QStringLiteral("Command2"))->click();
    EXPECT_TRUE(Control<QGroupBox>(QStringLiteral("frDesc"))->isVisible());
    EXPECT_FALSE(Control<QGroupBox>(QStringLiteral("frStats"))->isVisible());
    EXPECT_EQ(Shown("txtCon"), QStringLiteral("27"));
}

TEST_F(NewCharTest, ValidationRefusesInItsOrder) {
    for (const NameCheck& c : NameChecks()) {
        SCOPED_TRACE(c.name);
        if (c.rolled) {
            // Cases marked as rolled get a full roll first, so the checks that follow a roll can
            // be reached.
            Roll({0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
        } else {
            // A fresh window has no roll yet.
            window->close();
            // The closed window is flushed first, so the lookup below finds the new window and not
            // the old one.
            FlushClosedWindows();
            frmMain::Instance()->cmdCreate_Click();
            window = qobject_cast<frmNewChar*>(FindWindow(QStringLiteral("frmNewChar")));
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(Shown("txtCon"), QStringLiteral("?"));
        }
        Control<QLineEdit>(QStringLiteral("txtName"))->setText(QString::fromLatin1(c.name));
        // Boxes from the case before are cleared, so ExpectTheNameCheckBox sees only this check's
        // box.
        boxes.Clear();
        const bool ok = window->Validate_Character();
        // Validation passes exactly when the case expects no message text.
        EXPECT_EQ(ok, c.text == nullptr);
        ExpectTheNameCheckBox(c, boxes);
    }
}

TEST_F(NewCharTest, FinishStoresTheStartingCharacterWithOneLevelOneWeapon) {
    Control<QLineEdit>(QStringLiteral("txtName"))->setText(QStringLiteral("Bo"));
    // Typed with a no-break space and a second line: stored as typed.
    auto* desc = Control<QPlainTextEdit>(QStringLiteral("txtDesc"));
    // Key events are sent instead of calling setText, so the text goes through the editor's own
    // key handling just as the player's typing would.
    const auto type = [desc](int key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(desc, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(desc, &release);
    };
    for (const QChar ch : QStringLiteral("Short\u00A0and brave.")) type(Qt::Key_unknown, QString(ch));
    // A Return key press starts a second line, which is stored as a single "\n" as the check below
    // shows.
    type(Qt::Key_Return, QStringLiteral("\r"));
    for (const QChar ch : QStringLiteral("Tall.")) type(Qt::Key_unknown, QString(ch));
    Control<QRadioButton>(QStringLiteral("optRace(3)"))->click();
    Control<QRadioButton>(QStringLiteral("optGender(1)"))->click();
    {
        ScriptedRandomSource src{0.1f, 0.3f, 0.5f, 0.7f, 0.999f};
        SetRandomSource(&src);
        Control<QPushButton>(QStringLiteral("Command1"))->click();
        SetRandomSource(nullptr);
    }
    Control<QCheckBox>(QStringLiteral("chkHardcore"))->setChecked(true);
    Control<QPushButton>(QStringLiteral("cmdKeep"))->click();

    // Exactly one box, the success message, may appear; any validation or error box would raise
    // the count.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Player Created."));
    // Closed windows are deleted only when flushed, so the flush comes before the check that the
    // window is gone.
    FlushClosedWindows();
    EXPECT_EQ(FindWindow(QStringLiteral("frmNewChar")), nullptr);
    EXPECT_TRUE(frmMain::Instance()->isVisible());

    const auto p = CurrentPlayer();
    EXPECT_EQ(p->PlayerNum(), 1);
    // The current character is the one read back from the file.
    const auto stored = fixture.Db().Player_Get(1);
    ASSERT_NE(stored, nullptr);
    // Both the current character and the row read back are checked, which proves they agree on
    // every field.
    for (const auto& c : {p, stored}) {
        EXPECT_EQ(c->PlayerName(), QStringLiteral("Bo"));
        EXPECT_EQ(c->PlayerDesc(), QStringLiteral("Short\u00A0and brave.\nTall."));
        EXPECT_EQ(c->Race(), 3);
        EXPECT_EQ(c->Sex(), 1);
        // Dwarf draws: Con 19, Int 11, Str 19, Wis 11, Dex 15.
        ExpectStartingCharacter(*c, {14, 12, 19, 8, 6, 53, 54, 1000}, true);
    }
    // The player list holds the new character and nothing else.
    EXPECT_EQ(fixture.Db().Get_All_Players(), QStringLiteral("1|Bo|1|"));
    // The menu shows the new character with its hardcore mark.
    EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("txtName"))->text(), QStringLiteral("Bo"));
    EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("lblHardcore"))->text(),
              QStringLiteral("HARDCORE"));
}

TEST_F(NewCharTest, AFailedSaveSaysSoStoresNothingAndStaysOpen) {
    Control<QLineEdit>(QStringLiteral("txtName"))->setText(QStringLiteral("Bo"));
    Roll({0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // The hook throws at the point where the player row is written, so the save fails partway
    // through Finish.
    SetFaultHook([](const char* point) {
        if (QByteArray(point) == "Player_Update.row") throw BMError(3000, QStringLiteral("disk full"));
    });
    Control<QPushButton>(QStringLiteral("cmdKeep"))->click();
    // The hook is removed at once, so the second Finish below is able to store.
    SetFaultHook({});
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error saving."));
    // The failed save leaves the character unstored.
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    FlushClosedWindows();
    EXPECT_EQ(FindWindow(QStringLiteral("frmNewChar")), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(fixture.Db().Get_All_Players().isEmpty());

    // Finish may be pressed again once the store works.
    boxes.Clear();
    Control<QPushButton>(QStringLiteral("cmdKeep"))->click();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Player Created."));
    EXPECT_EQ(fixture.Db().Get_All_Players(), QStringLiteral("1|Bo|1|"));
    // One item after the retry shows that the failed attempt left no extra starting weapon behind.
    EXPECT_EQ(CurrentPlayer()->Inventory_Count(), 1);
}

// The failed Finish has already written the rolled values into the current
// character; closing afterwards still leaves no character, with every
// dungeon locked, the first one included.
TEST_F(NewCharTest, ClosingAfterAFailedSaveLeavesABlankCharacter) {
    Control<QLineEdit>(QStringLiteral("txtName"))->setText(QStringLiteral("Bo"));
    Roll({0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    SetFaultHook([](const char* point) {
        if (QByteArray(point) == "Player_Update.row") throw BMError(3000, QStringLiteral("disk full"));
    });
    Control<QPushButton>(QStringLiteral("cmdKeep"))->click();
    SetFaultHook({});
    // Asserting that the failed Finish set the dungeon to 1 makes the 0 below prove that closing
    // reset it.
    ASSERT_EQ(CurrentPlayer()->DUNGEON(), 1);
    window->close();
    FlushClosedWindows();
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_EQ(CurrentPlayer()->DUNGEON(), 0);
    EXPECT_TRUE(CurrentPlayer()->PlayerName().isEmpty());
    auto* menu = frmMain::Instance();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(FindControl<QLabel>(menu, QStringLiteral("txtName"))->text(), QStringLiteral("No Character"));
    // Dungeon 1 being locked shows that the first dungeon is shut as well.
    EXPECT_TRUE(FindControl<QPlainTextEdit>(menu, QStringLiteral("txtDungeonDesc"))
                    ->toPlainText()
                    .endsWith(QStringLiteral("\nYou cannot enter this dungeon yet.")));
    EXPECT_TRUE(fixture.Db().Get_All_Players().isEmpty());
}

TEST_F(NewCharTest, ClosingStoresNothingAndShowsTheMenuWithoutACharacter) {
    struct Case {
        const char* label;
        bool byButton;
    };
    for (const Case& c : {Case{"Close button", true}, Case{"close box", false}}) {
        SCOPED_TRACE(c.label);
        // From the second case on, the window was closed at the end of the case before, so it is
        // reopened from the menu.
        if (!window) {
            frmMain::Instance()->cmdCreate_Click();
            window = qobject_cast<frmNewChar*>(FindWindow(QStringLiteral("frmNewChar")));
            ASSERT_NE(window, nullptr);
        }
        EXPECT_FALSE(frmMain::Instance()->isVisible());
        Roll({0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
        if (c.byButton)
            Control<QPushButton>(QStringLiteral("cmdClose"))->click();
        else
            window->close();
        FlushClosedWindows();
        // The flushed window has been deleted, so the pointer is cleared before the next case can
        // test it.
        window = nullptr;
        EXPECT_EQ(FindWindow(QStringLiteral("frmNewChar")), nullptr);
        EXPECT_TRUE(frmMain::Instance()->isVisible());
        EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
        EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("txtName"))->text(),
                  QStringLiteral("No Character"));
    }
    EXPECT_TRUE(fixture.Db().Get_All_Players().isEmpty());
    // Neither way of closing raises a message box.
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(NewCharTest, TheDescriptionTakesAtMost254Characters) {
    auto* desc = Control<QPlainTextEdit>(QStringLiteral("txtDesc"));
    // 250 characters leave room for four more before the limit of 254.
    desc->insertPlainText(QString(250, QLatin1Char('a')));
    desc->insertPlainText(QStringLiteral("bcdefgh"));
    // Only "bcde" fits; the insert is cut short at the limit and the whole insert is not refused.
    EXPECT_EQ(desc->toPlainText(), QString(250, QLatin1Char('a')) + QStringLiteral("bcde"));
}

}  // namespace

namespace {

TEST_F(NewCharTest, AStartingItemThatCannotBeStoredLeavesNoCharacterBehind) {
    // The data file refuses every new item row.
    fixture.Db().Conn().Execute(QStringLiteral(
        "CREATE TRIGGER refuse_items BEFORE INSERT ON Item BEGIN SELECT RAISE(ABORT, 'no room for items'); END"));
    Control<QLineEdit>(QStringLiteral("txtName"))->setText(QStringLiteral("Bo"));
    Roll({0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    Control<QPushButton>(QStringLiteral("cmdKeep"))->click();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error saving."));
    // Success must never be reported, not even before the error box.
    for (const auto& b : boxes.Boxes()) EXPECT_NE(b.text, QStringLiteral("Player Created."));
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    // No player row remains, so the player written before the item failed was not kept.
    EXPECT_TRUE(fixture.Db().Get_All_Players().isEmpty());
    FlushClosedWindows();
    // The window stays open after the failure, just as it does when the player row fails.
    EXPECT_TRUE(window->isVisible());
}

// The only level-1 weapon is a unique one: with no magic the draw makes
// nothing, and the character starts without a blank item.
class UniqueWeaponNewCharTest : public NewCharTest {
protected:
    // The derived fixture opens the same window over data in which the weapon type is unique.
    UniqueWeaponNewCharTest() : NewCharTest(UniqueContent()) {}
    static QMap<QString, QString> UniqueContent() {
        auto c = Content();
        // The Item_Type content is text, so switching the flag from False to True is a string
        // replacement.
        c[QStringLiteral("Item_Type")].replace(QStringLiteral("Unique: False"), QStringLiteral("Unique: True"));
        return c;
    }
};

TEST_F(UniqueWeaponNewCharTest, NoBlankStartingItemIsStored) {
    Control<QLineEdit>(QStringLiteral("txtName"))->setText(QStringLiteral("Bo"));
    Roll({0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    Control<QPushButton>(QStringLiteral("cmdKeep"))->click();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Player Created."));
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), 1);
    // The character is still created, but with an empty inventory.
    EXPECT_EQ(CurrentPlayer()->Inventory_Count(), 0);
    // The filter is cleared first so that the count covers every row of rsItem.
    DataStorePeek(fixture.Db()).rsItem.ClearFilter();
    EXPECT_EQ(DataStorePeek(fixture.Db()).rsItem.RecordCount(), 0);
}

}  // namespace
