/*
 * Tests the Load Character list and the description editor, both opened from the main menu, which
 * hides while they are open. CharListTest builds a fixture from the weapon content plus one
 * dungeon, points the program folder at it and shows the menu. StoreCharacter adds characters
 * numbered 1, 2, 3 in call order. Rows renders each list entry as its text, " #" and the number
 * kept in the item's Qt::UserRole, so a test checks both what is shown and which number a load or
 * delete would use. The damaged-row tests change the Player, Item and player_spells tables with
 * raw SQL, reopen the file, and then check the marked rows, each refusal box and that the file is
 * unchanged.
 */
#include "datastore/faultpoint.h"
#include "shell/frmchange.h"
#include "shell/frmcharacterload.h"
#include "shell/mdlmain.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/shipped_suite.h"
#include "support/widget_helpers.h"
#include "windows_support.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class CharListTest : public ::testing::Test {
protected:
    // Content is static so the fixture member can be built from it in the initializer list, before
    // SetUp opens it.
    CharListTest() : fixture(Content()) {}
    static QMap<QString, QString> Content() { return CharacterWindowContent(); }
    void SetUp() override {
        fixture.Open();
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
        frmMain::Instance()->Show();
    }
    void TearDown() override {
        // Teardown also clears the fault hook, so a test that stops between setting and clearing
        // it cannot leave the hook throwing in later tests.
        SetFaultHook({});
        DeleteGameWindows();
        mdlMain::SetProgramFolder(QString());
    }
    QWidget* OpenList() {
        // The menu's handler is called directly, and the list window is then found by object name.
        // A null result fails the EXPECT but is still returned to the caller.
        frmMain::Instance()->cmdLoad_Click();
        QWidget* w = FindWindow(QStringLiteral("frmCharacterLoad"));
        EXPECT_NE(w, nullptr);
        return w;
    }
    QListWidget* List(QWidget* w) { return FindControl<QListWidget>(w, QStringLiteral("lstChar")); }
    void Click(QWidget* w, const char* button) {
        auto* b = FindControl<QPushButton>(w, QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    // For example, Bo at level 7 with number 1 becomes "Bo\t7 #1": the name, a tab, the level,
    // then the number from Qt::UserRole.
    static QStringList Rows(QListWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text() + QStringLiteral(" #") + list->item(i)->data(Qt::UserRole).toString();
        return rows;
    }

    FixtureDb fixture;
    ScriptedBoxes boxes;
};

TEST_F(CharListTest, ListsEveryStoredCharacterByNameAndLevelWithItsNumber) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Ann Lee"), 12);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 1);
    QWidget* w = OpenList();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Load Character"));
    EXPECT_FALSE(frmMain::Instance()->isVisible());
    auto* list = List(w);
    // The numbers follow the order of the StoreCharacter calls, and the list keeps that order.
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Bo\t7 #1"), QStringLiteral("Ann Lee\t12 #2"),
                                       QStringLiteral("Cy\t1 #3")}));
    // Filling again (as every activation does) lists no row twice.
    qobject_cast<frmCharacterLoad*>(w)->Fill_Character_List();
    EXPECT_EQ(list->count(), 3);
}

TEST_F(CharListTest, LoadRefusesWithoutRowsOrSelectionAndElseLoadsAndCloses) {
    QWidget* w = OpenList();
    // With no stored characters, Load refuses with a box. The window is then closed and flushed so
    // that the next OpenList builds a fresh list showing the characters stored afterwards.
    Click(w, "cmdLoad");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("There are no characters to load, Please create one."));
    w->close();
    FlushClosedWindows();

    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7, 3);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    w = OpenList();
    // Boxes are cleared so that each following count covers only its own step.
    boxes.Clear();
    // Taking the focus makes the first row current without choosing it.
    List(w)->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    // Load answers as though no row were chosen, so it goes by the selection, not by the current
    // row.
    Click(w, "cmdLoad");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Please select a character first."));
    EXPECT_TRUE(w->isVisible());

    boxes.Clear();
    // With the default selection flags, setCurrentRow also selects the row, so this Load goes
    // through.
    List(w)->setCurrentRow(0);
    Click(w, "cmdLoad");
    EXPECT_EQ(boxes.Count(), 0u);
    FlushClosedWindows();
    EXPECT_EQ(FindWindow(QStringLiteral("frmCharacterLoad")), nullptr);
    // Bo is number 1; the menu labels then show its name and its level of 7.
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), 1);
    EXPECT_EQ(CurrentPlayer()->PlayerName(), QStringLiteral("Bo"));
    EXPECT_TRUE(frmMain::Instance()->isVisible());
    EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("txtName"))->text(), QStringLiteral("Bo"));
    EXPECT_EQ(FindControl<QLabel>(frmMain::Instance(), QStringLiteral("txtLevel"))->text(), QStringLiteral("7"));
}

// A character sent for transfer whose answer was never settled may already
// be on the server: the list says why it waits, and refuses to load it.
TEST_F(CharListTest, ACharacterWaitingForItsTransferIsListedWithWhyAndNotLoaded) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    const Int32 cy = StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    // Cy is marked as sent under the online user wren. The same 64-character token is passed to
    // UnmarkTransfer below to settle it.
    ASSERT_TRUE(fixture.Db().MarkTransfer(cy, QString(64, QLatin1Char('a')), QStringLiteral("wren")));
    QWidget* w = OpenList();
    auto* list = List(w);
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Bo\t7 #1"),
                                       QStringLiteral("Cy\t2 (waiting for the online server to confirm its transfer) #2")}));
    // Choosing the row is what fills lblReason, which is checked below.
    ClickRow(list, 1);
    // Both shown whole: the row within the list (its level column at the
    // tab stop of 120 dialog units), the reason on the line under it.
    const QFontMetrics fm(list->font());
    const QString row = list->item(1)->text();
    const qsizetype tab = row.indexOf(QLatin1Char('\t'));
    // The level column starts at the later of two points: the tab stop, or the end of the name.
    // The tab stop of 120 dialog units is 120 quarters of the average character width. With an
    // average width of 7 pixels that is 7 * 120 / 4 = 210 pixels. From there, the text after the
    // tab must still fit within the viewport width.
    EXPECT_LE(std::max(fm.averageCharWidth() * 120 / 4, fm.horizontalAdvance(row.left(tab))) +
                  fm.horizontalAdvance(row.mid(tab + 1)),
              list->viewport()->width());
    auto* reason = FindControl<QLabel>(w, QStringLiteral("lblReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QStringLiteral("Cy was sent for transfer under the online user wren and waits for the "
                                             "online server's answer. Log in online as wren to settle it."));
    // If heightForWidth at the label's current width is no more than its height, the wrapped
    // reason shows whole.
    EXPECT_LE(reason->heightForWidth(reason->width()), reason->height());
    // No is scripted before the click, so the Yes/No offer to log in online is declined and the
    // list stays open.
    boxes.Answer(box::Answer::No);
    LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdLoad")));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Cy waits for the online server to confirm its transfer and cannot be "
                                                "loaded. Log in online as wren now to settle it?"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
    // PlayerNum -1 is what the tests expect whenever no character has been loaded.
    EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    EXPECT_TRUE(w->isVisible());

    // Settled (the server never stored it): it loads as any other.
    ASSERT_TRUE(fixture.Db().UnmarkTransfer(cy, QString(64, QLatin1Char('a'))));
    // The list is refilled by hand so that Cy's row drops its waiting note before it is chosen
    // again.
    qobject_cast<frmCharacterLoad*>(w)->Fill_Character_List();
    ClickRow(list, 1);
    LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdLoad")));
    // The count stays at the earlier box alone, so loading the settled Cy adds none.
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(CurrentPlayer()->PlayerName(), QStringLiteral("Cy"));
}

// A file that cannot be opened gives an empty array; the tests use this to compare whole files
// before and after.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file copied from the shipped one holds two sound characters, Bo (1) and
// Cy (2), and then a damage to Cy's rows. The list opens with no box and
// lists every row, a damaged one on one line that says so; loading the
// chosen row is refused in one box that says what is wrong, or loads it.
// Items that cannot be read are told in one box, the character loading
// without them. Every sound row loads its own character, and nothing is
// written to the file.
TEST(DamagedRowsTest, EachDamageIsOneLineOrOneBoxAndTheSoundCharactersLoad) {
    struct Case {
        const char* what;
        QStringList damage;  // SQL on Cy's rows
        QStringList rows;    // the lines after Bo's
        QString box;         // the one box loading the chosen row shows; empty: none
        bool loads;          // the chosen row loads
        // Row 0 is always Bo, so by default the chosen row is Cy's, at 1. Only the
        // duplicate-number case chooses the third row.
        int chosen = 1;
        int items = 0;       // what Cy carries when it loads
    };
    // %1 takes the reason, as in "its level is -5, outside 1 to 150"; the list shows that row as
    // "Cy\t-5" plus the damaged note.
    const QString refused = QStringLiteral("Cy cannot be loaded: %1. The data file keeps it as it is.");
    const QString damaged = QStringLiteral(" (damaged: it cannot be loaded)");
    const QString cyDamaged = QStringLiteral("Cy\t3") + damaged;
    const QString spell = QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (2, %1, %2)");
    // A file made elsewhere, whose table lets a key be given twice or take
    // any value.
    const auto withoutKey = [](const char* table) { return WithoutNotNull(QString::fromLatin1(table)); };
    const QString item = QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                        "Equiped, Use_Charge) VALUES (%1, %2, 1, 1, 2, 0, 0)");
    // A damaged row shows its stored level as text: "?" when it is no number, and 70000 as stored.
    // Item damage leaves the row sound and loads Cy with the readable items only. In the
    // duplicate-key case, items 1001 and 1001 are both dropped and 1002 stays, giving one item.
    const Case cases[] = {
        {"a name that is Null", {QStringLiteral("UPDATE Player SET Player_Name = NULL WHERE Player_Num = 2")},
         {QStringLiteral("(no name)\t3") + damaged},
         QStringLiteral("This character cannot be loaded: it has no name. The data file keeps it as it is."), false},
        {"a name that is empty", {QStringLiteral("UPDATE Player SET Player_Name = '' WHERE Player_Num = 2")},
         {QStringLiteral("(no name)\t3") + damaged},
         QStringLiteral("This character cannot be loaded: it has no name. The data file keeps it as it is."), false},
        {"a level that is a text", {QStringLiteral("UPDATE Player SET Level = 'high' WHERE Player_Num = 2")},
         {QStringLiteral("Cy\t?") + damaged}, refused.arg(QStringLiteral("its level holds \"high\", which is no number")),
         false},
        {"a strength that is Null", {QStringLiteral("UPDATE Player SET Str = NULL WHERE Player_Num = 2")}, {cyDamaged},
         refused.arg(QStringLiteral("its strength is empty")), false},
        {"hit points that are a text", {QStringLiteral("UPDATE Player SET HP = 'abc' WHERE Player_Num = 2")},
         {cyDamaged}, refused.arg(QStringLiteral("its hit points hold \"abc\", which is no number")), false},
        {"a level of -5", {QStringLiteral("UPDATE Player SET Level = -5 WHERE Player_Num = 2")},
         {QStringLiteral("Cy\t-5") + damaged}, refused.arg(QStringLiteral("its level is -5, outside 1 to 150")), false},
        {"a highest dungeon of 99", {QStringLiteral("UPDATE Player SET DUNGEON = 99 WHERE Player_Num = 2")},
         {cyDamaged}, refused.arg(QStringLiteral("its highest dungeon is 99, outside 1 to 10")), false},
        {"a level beyond 16 bits", {QStringLiteral("UPDATE Player SET Level = 70000 WHERE Player_Num = 2")},
         {QStringLiteral("Cy\t70000") + damaged}, refused.arg(QStringLiteral("its level is 70000, outside 1 to 150")),
         false},
        {"a skill in a spell that is empty", {spell.arg(1).arg(QStringLiteral("NULL"))}, {cyDamaged},
         refused.arg(QStringLiteral("its skill in spell 1 is empty")), false},
        {"a skill in a spell that is a text", {spell.arg(1).arg(2), spell.arg(2).arg(QStringLiteral("'abc'"))},
         {cyDamaged}, refused.arg(QStringLiteral("its skill in spell 2 holds \"abc\", which is no number")), false},
        {"a spell the content lacks", {spell.arg(99999).arg(5)}, {cyDamaged},
         refused.arg(QStringLiteral("it knows spell 99999, which the game content of the data file does not hold")),
         false},
        {"a spell known twice", {spell.arg(1).arg(2), spell.arg(1).arg(3)}, {cyDamaged},
         refused.arg(QStringLiteral("it knows spell 1 twice")), false},
        {"a skill in a spell beyond the most", {spell.arg(1).arg(150)}, {cyDamaged},
         refused.arg(QStringLiteral("its skill in a spell is 150, outside 0 to 100")), false},
        {"a name that holds |", {QStringLiteral("UPDATE Player SET Player_Name = 'Cy|7|x' WHERE Player_Num = 2")},
         {QStringLiteral("Cy|7|x\t3")}, QString(), true},
        {"20 items of a template the file lacks",
         {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                         "INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, Equiped, "
                         "Use_Charge) SELECT 1000 + i, 99999, 1, 1, 2, 0, 0 FROM n")},
         {QStringLiteral("Cy\t3")},
         QStringLiteral("20 of Cy's items could not be read (the first: item 1001 is of template 99999, which the data "
                        "file does not hold). Cy goes on without them; they stay in the data file as they are."),
         true},
        {"an item number given twice",
         withoutKey("Item") + QStringList{item.arg(1001).arg(101), item.arg(1001).arg(102), item.arg(1002).arg(103)},
         {QStringLiteral("Cy\t3")},
         QStringLiteral("2 of Cy's items could not be read (the first: 2 of its items have the same number, 1001, so "
                        "the game cannot tell them apart). Cy goes on without them; they stay in the data file as "
                        "they are."),
         true, 1, 1},
        {"an item number that is a text", withoutKey("Item") + QStringList{item.arg(QStringLiteral("'club'")).arg(101), item.arg(1002).arg(103)},
         {QStringLiteral("Cy\t3")},
         QStringLiteral("One of Cy's items could not be read (the number of one of its items holds \"club\", which is "
                        "no number). Cy goes on without it; it stays in the data file as it is."),
         true, 1, 1},
        {"an item number that is Null", withoutKey("Item") + QStringList{item.arg(QStringLiteral("NULL")).arg(101), item.arg(1002).arg(103)},
         {QStringLiteral("Cy\t3")},
         QStringLiteral("One of Cy's items could not be read (the number of one of its items is empty). Cy goes on "
                        "without it; it stays in the data file as it is."),
         true, 1, 1},
        {"an item number that is empty", withoutKey("Item") + QStringList{item.arg(QStringLiteral("''")).arg(101)},
         {QStringLiteral("Cy\t3")},
         QStringLiteral("One of Cy's items could not be read (the number of one of its items is empty). Cy goes on "
                        "without it; it stays in the data file as it is."),
         true, 1, 0},
        {"a number that is a text",
         withoutKey("Player") +
             QStringList{QStringLiteral("UPDATE Player SET Player_Num = 'two' WHERE Player_Num = 2")},
         {cyDamaged}, refused.arg(QStringLiteral("its number holds \"two\", which is no number")), false},
        {"two rows of one number",
         withoutKey("Player") +
             QStringList{QStringLiteral("INSERT INTO Player SELECT * FROM Player WHERE Player_Num = 2"),
                         QStringLiteral("UPDATE Player SET Player_Name = 'Di', Level = 4 "
                                        "WHERE rowid = (SELECT max(rowid) FROM Player)")},
         {QStringLiteral("Cy\t3"), QStringLiteral("Di\t4") + damaged},
         QStringLiteral("Di cannot be loaded: its number, 2, is Cy's too (listed above it), and that number loads Cy. "
                        "The data file keeps it as it is."),
         false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedBoxes boxes;
        // Each case gets a fresh copy of the shipped file and its own box recorder, so no damage
        // or box carries into the next case.
        FixtureDb fixture(ShippedDataFile(), {});
        StoreCharacter(fixture.Open(), QStringLiteral("Bo"), 7);
        StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 3);
        // Execute runs the SQL directly on the connection, so the damage reaches the file without
        // passing the game's own checks.
        for (const QString& sql : c.damage) fixture.Db().Conn().Execute(sql);
        // As the game starts on the file.
        fixture.Open();
        // The bytes are taken after the reopen, so any write from opening the list, loading or the
        // load attempts would change them.
        const QByteArray before = FileBytes(fixture.Path());
        frmMain::Instance()->Show();
        LeftClick(FindControl<QPushButton>(frmMain::Instance(), QStringLiteral("cmdLoad")));
        QWidget* w = FindWindow(QStringLiteral("frmCharacterLoad"));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        // Opening the list raises no box, even with damaged rows; the last box's text is printed
        // only to explain a failure.
        EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        auto* list = FindControl<QListWidget>(w, QStringLiteral("lstChar"));
        QStringList listed;
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        // Bo's sound row always comes first, followed by the rows the case expects.
        ASSERT_EQ(listed, QStringList{QStringLiteral("Bo\t7")} + c.rows);

        ClickRow(list, c.chosen);
        LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdLoad")));
        // Windows closed by a successful load are gone only after the flush, which comes before
        // the box and player checks.
        FlushClosedWindows();
        if (c.box.isEmpty()) {
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.box);
        }
        if (c.loads) {
            EXPECT_EQ(CurrentPlayer()->PlayerNum(), 2);
            EXPECT_EQ(CurrentPlayer()->Inventory_Count(), c.items);
            EXPECT_TRUE(frmMain::Instance()->isVisible());
        } else {
            EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
            EXPECT_TRUE(w->isVisible());
            // The whole reason stands under the list while the row is chosen.
            EXPECT_EQ(FindControl<QLabel>(w, QStringLiteral("lblReason"))->text() +
                          QStringLiteral(" The data file keeps it as it is."),
                      c.box);
            // The refused list is closed so that the loop below reopens it from the menu like any
            // other.
            w->close();
            FlushClosedWindows();
        }
        // Each sound row loads its own character and nothing else.
        for (int row = 0; row < listed.size(); ++row) {
            if (listed[row].contains(damaged)) continue;
            SCOPED_TRACE(listed[row].toStdString());
            boxes.Clear();
            frmMain::Instance()->cmdLoad_Click();
            w = FindWindow(QStringLiteral("frmCharacterLoad"));
            ASSERT_NE(w, nullptr);
            list = FindControl<QListWidget>(w, QStringLiteral("lstChar"));
            ClickRow(list, row);
            LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdLoad")));
            FlushClosedWindows();
            // The chosen row may show its unreadable-items box again, so the empty box count is
            // required only of the other rows.
            if (row != c.chosen) {
                EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().text.toStdString();
            }
            EXPECT_EQ(CurrentPlayer()->PlayerName(), listed[row].section(QLatin1Char('\t'), 0, 0));
            // Row 0 is Bo (1) and any other sound row is Cy (2). The Di row in the
            // duplicate-number case is damaged and skipped above.
            EXPECT_EQ(CurrentPlayer()->PlayerNum(), row == 0 ? 1 : 2);
            EXPECT_TRUE(frmMain::Instance()->isVisible());
        }
        // After every load, refusal and reopen, the file must hold the same bytes as before.
        EXPECT_EQ(FileBytes(fixture.Path()), before);
        // The windows are deleted at the end of each case so the next case's menu and list start
        // fresh.
        DeleteGameWindows();
    }
}

// A row whose number cannot be read (a file whose Player table lets it be
// anything) is one damaged line: loading and deleting it each say why in one
// box, and nothing is written.
TEST_F(CharListTest, ARowWhoseNumberCannotBeReadIsNeitherLoadedNorDeleted) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    // The constraints are dropped, then three changes follow: Cy's number is set to NULL, Bo's row
    // is copied, and the copy becomes Di with the number 'x'. Two rows end up with unreadable
    // numbers.
    for (const QString& sql :
         WithoutNotNull(QStringLiteral("Player")) +
             QStringList{QStringLiteral("UPDATE Player SET Player_Num = NULL WHERE Player_Num = 2"),
                         QStringLiteral("INSERT INTO Player SELECT * FROM Player WHERE Player_Num = 1"),
                         QStringLiteral("UPDATE Player SET Player_Num = 'x', Player_Name = 'Di' WHERE rowid = "
                                        "(SELECT max(rowid) FROM Player)")})
        fixture.Db().Conn().Execute(sql);
    fixture.Open();
    // The rows are read in rowid order, so the check after the clicks also catches a reordering or
    // a changed value.
    const auto rows = [&] { return fixture.Db().Conn().Query(QStringLiteral("SELECT * FROM Player ORDER BY rowid")).rows; };
    const auto before = rows();
    QWidget* w = OpenList();
    auto* list = List(w);
    // kNoNumber is the number each row with an unreadable number carries in its Qt::UserRole.
    const QString none = QString::number(clsBMDB::kNoNumber);
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Cy\t2 (damaged: it cannot be loaded) #") + none,
                                       QStringLiteral("Bo\t7 #1"),
                                       QStringLiteral("Di\t7 (damaged: it cannot be loaded) #") + none}));
    struct Case {
        int row;
        QString reason, load, remove;
    };
    const Case cases[] = {
        {0, QStringLiteral("Cy cannot be loaded: its number is empty."),
         QStringLiteral("Cy cannot be loaded: its number is empty. The data file keeps it as it is."),
         QStringLiteral("Cy cannot be deleted: its number is empty, and a character is deleted by its number. The "
                        "data file keeps it as it is.")},
        {2, QStringLiteral("Di cannot be loaded: its number holds \"x\", which is no number."),
         QStringLiteral("Di cannot be loaded: its number holds \"x\", which is no number. The data file keeps it as "
                        "it is."),
         QStringLiteral("Di cannot be deleted: its number holds \"x\", which is no number, and a character is "
                        "deleted by its number. The data file keeps it as it is.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ClickRow(list, c.row);
        EXPECT_EQ(FindControl<QLabel>(w, QStringLiteral("lblReason"))->text(), c.reason);
        // Both Load and Delete must show exactly one box each, and with the reason spelled out for
        // that action.
        for (const auto& [button, box] : {std::pair{"cmdLoad", c.load}, std::pair{"cmdDelete", c.remove}}) {
            boxes.Clear();
            LeftClick(FindControl<QPushButton>(w, QString::fromLatin1(button)));
            ASSERT_EQ(boxes.Count(), 1u) << button;
            EXPECT_EQ(boxes.Last().text, box);
        }
        EXPECT_EQ(CurrentPlayer()->PlayerNum(), -1);
    }
    EXPECT_EQ(list->count(), 3);
    // No load or delete reached the file: the Player rows equal those read before the list opened.
    EXPECT_EQ(rows(), before);
}

// A row whose number an earlier row holds (a file whose Player table lets a
// number be given twice) is neither loaded nor deleted: a deletion by the
// number would take the earlier character. The earlier one is the loaded one
// when that number is loaded.
TEST_F(CharListTest, ARowOfAnEarlierRowsNumberIsNotDeleted) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    // CREATE TABLE AS copies the rows but not the key, so after the rename a second row numbered 2
    // can be inserted and renamed Di.
    for (const char* sql : {"CREATE TABLE Copy AS SELECT * FROM Player", "DROP TABLE Player",
                            "ALTER TABLE Copy RENAME TO Player",
                            "INSERT INTO Player SELECT * FROM Player WHERE Player_Num = 2",
                            "UPDATE Player SET Player_Name = 'Di' WHERE rowid = (SELECT max(rowid) FROM Player)"})
        fixture.Db().Conn().Execute(QString::fromLatin1(sql));
    fixture.Open();
    const auto rows = [&] { return fixture.Db().Conn().Query(QStringLiteral("SELECT * FROM Player ORDER BY rowid")).rows; };
    const auto before = rows();
    QWidget* w = OpenList();
    auto* list = List(w);
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Bo\t7 #1"), QStringLiteral("Cy\t2 #2"),
                                       QStringLiteral("Di\t2 (damaged: it cannot be loaded) #2")}));
    ClickRow(list, 2);
    EXPECT_EQ(FindControl<QLabel>(w, QStringLiteral("lblReason"))->text(),
              QStringLiteral("Di cannot be loaded: its number, 2, is Cy's too (listed above it), and that number loads "
                             "Cy."));
    ClickRow(list, 1);
    // Choosing the sound Cy row leaves the reason label empty.
    EXPECT_EQ(FindControl<QLabel>(w, QStringLiteral("lblReason"))->text(), QString());

    const QString refusal = QStringLiteral("Di cannot be deleted: its number, 2, is also that of Cy, and a deletion "
                                           "by that number would delete Cy. The data file keeps both as they are.");
    // Cy (2) is loaded. Deleting its own row is then refused as the loaded character, and Di's row
    // is refused because a delete by 2 would take Cy.
    CurrentPlayer() = fixture.Db().Player_Get(2);
    ASSERT_EQ(CurrentPlayer()->PlayerName(), QStringLiteral("Cy"));
    struct Case {
        int row;
        QString box;
    };
    for (const Case& c : {Case{2, refusal}, Case{1, QStringLiteral("Cannot delete the loaded character.")}}) {
        boxes.Clear();
        ClickRow(list, c.row);
        LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdDelete")));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, c.box);
    }
    EXPECT_EQ(list->count(), 3);
    // Neither refusal changed the list or the stored rows.
    EXPECT_EQ(rows(), before);
}

TEST_F(CharListTest, ADoubleClickLoadsTheRow) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    QWidget* w = OpenList();
    auto* list = List(w);
    list->setCurrentRow(1);
    // Emitting itemDoubleClicked on the chosen row is enough to load Cy and close the list.
    emit list->itemDoubleClicked(list->item(1));
    FlushClosedWindows();
    EXPECT_EQ(CurrentPlayer()->PlayerName(), QStringLiteral("Cy"));
    EXPECT_EQ(FindWindow(QStringLiteral("frmCharacterLoad")), nullptr);
}

TEST_F(CharListTest, DeleteAsksAndRefusesTheLoadedCharacter) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    StoreCharacter(fixture.Db(), QStringLiteral("Di"), 3);
    // Cy (2) is loaded, so its row at index 1 is the one the delete must refuse.
    CurrentPlayer() = fixture.Db().Player_Get(2);
    QWidget* w = OpenList();
    auto* list = List(w);

    // Nothing chosen: nothing happens.
    Click(w, "cmdDelete");
    EXPECT_EQ(boxes.Count(), 0u);

    // The loaded character can be chosen (and loaded), not deleted.
    list->setCurrentRow(1);
    Click(w, "cmdDelete");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Cannot delete the loaded character."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Delete"));
    EXPECT_EQ(list->count(), 3);

    // No: nothing changes and no further box.
    boxes.Clear();
    list->setCurrentRow(0);
    boxes.Answer(box::Answer::No);
    Click(w, "cmdDelete");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Are you sure you want to delete this character?"));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Character delete"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
    EXPECT_EQ(boxes.Last().icon(), box::Icon::Exclamation);
    EXPECT_EQ(list->count(), 3);
    // Get_All_Players lists number, name and level for each character, each followed by "|".
    EXPECT_EQ(fixture.Db().Get_All_Players(), QStringLiteral("1|Bo|7|2|Cy|2|3|Di|3|"));

    // Yes: the row and the character go.
    boxes.Clear();
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdDelete");
    // Yes gives two boxes, the question and then the result.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Character deleted."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Delete"));
    // Bo's row is gone, and the remaining rows keep their numbers 2 and 3.
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("Cy\t2 #2"), QStringLiteral("Di\t3 #3")}));
    EXPECT_EQ(fixture.Db().Get_All_Players(), QStringLiteral("2|Cy|2|3|Di|3|"));
}

TEST_F(CharListTest, DeletingACharacterNoLongerStoredSaysSoAndKeepsTheRow) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    StoreCharacter(fixture.Db(), QStringLiteral("Cy"), 2);
    QWidget* w = OpenList();
    // Bo is removed straight from the file, so the list still shows it when Delete is confirmed.
    ASSERT_TRUE(fixture.Db().Player_Delete(1));  // gone behind the list's back
    List(w)->setCurrentRow(0);
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdDelete");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Player not in database."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Delete"));
    // The list keeps both rows after the failed delete.
    EXPECT_EQ(List(w)->count(), 2);
}

TEST_F(CharListTest, TheDescriptionEditorSavesOnYesAndReportsAFailedSave) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    CurrentPlayer() = fixture.Db().Player_Get(1);
    // The description is set on the loaded character only, and the editor shows that text.
    CurrentPlayer()->SetPlayerDesc(QStringLiteral("Old words."));
    frmMain::Instance()->Show();
    frmMain::Instance()->cmdChange_Click();
    QWidget* w = FindWindow(QStringLiteral("frmChange"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Description"));
    auto* desc = FindControl<QPlainTextEdit>(w, QStringLiteral("txtDesc"));
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("Old words."));

    desc->setPlainText(QStringLiteral("New words."));
    boxes.Answer(box::Answer::No);
    Click(w, "cmdSave");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Do you wish to change your character description?"));
    EXPECT_EQ(boxes.Last().buttons(), box::Buttons::YesNo);
    // Icon 0 means the question carries no icon.
    EXPECT_EQ(boxes.Last().icon(), 0);
    EXPECT_EQ(CurrentPlayer()->PlayerDesc(), QStringLiteral("Old words."));

    boxes.Clear();
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdSave");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Character Saved."));
    // The new words are read back from the file, so Yes stored them there, not only on the loaded
    // character.
    EXPECT_EQ(fixture.Db().Player_Get(1)->PlayerDesc(), QStringLiteral("New words."));
    EXPECT_TRUE(w->isVisible());

    // A save that fails is not reported as saved.
    boxes.Clear();
    desc->setPlainText(QStringLiteral("Lost words."));
    // The hook throws a BMError at the point "Player_Update.row", so the save fails while writing
    // the row.
    SetFaultHook([](const char* point) {
        if (QByteArray(point) == "Player_Update.row") throw BMError(3000, QStringLiteral("disk full"));
    });
    boxes.Answer(box::Answer::Yes);
    Click(w, "cmdSave");
    SetFaultHook({});
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Error saving."));
    for (const auto& b : boxes.Boxes()) EXPECT_NE(b.text, QStringLiteral("Character Saved."));
    // The failed save left the file holding the words from the last successful save.
    EXPECT_EQ(fixture.Db().Player_Get(1)->PlayerDesc(), QStringLiteral("New words."));
}

// Typed at the start of the stored words, with a no-break space and a
// Return: the file and the character hold every character as typed.
TEST_F(CharListTest, TheDescriptionEditorStoresTheDescriptionAsTyped) {
    StoreCharacter(fixture.Db(), QStringLiteral("Bo"), 7);
    CurrentPlayer() = fixture.Db().Player_Get(1);
    CurrentPlayer()->SetPlayerDesc(QStringLiteral("Old\u00A0words."));
    frmMain::Instance()->Show();
    LeftClick(FindControl<QPushButton>(frmMain::Instance(), QStringLiteral("cmdChange")));
    QWidget* w = FindWindow(QStringLiteral("frmChange"));
    ASSERT_NE(w, nullptr);
    auto* desc = FindControl<QPlainTextEdit>(w, QStringLiteral("txtDesc"));
    // The editor gets focus first so the typed keys reach it. The cursor starts before the old
    // text, so the typed words come first.
    desc->setFocus();
    TypeKeys(desc, QStringLiteral("Short\u00A0and brave.\n"));
    boxes.Answer(box::Answer::Yes);
    LeftClick(FindControl<QPushButton>(w, QStringLiteral("cmdSave")));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Character Saved."));
    const QString typed = QStringLiteral("Short\u00A0and brave.\nOld\u00A0words.");
    EXPECT_EQ(CurrentPlayer()->PlayerDesc(), typed);
    EXPECT_EQ(fixture.Db().Player_Get(1)->PlayerDesc(), typed);
}

TEST_F(CharListTest, TheDescriptionEditorTakesAtMost254CharactersTyped) {
    // Only a number is set and nothing is stored; that is enough to open the editor for the length
    // check.
    CurrentPlayer()->SetPlayerNum(1);
    frmChange::Open();
    QWidget* w = FindWindow(QStringLiteral("frmChange"));
    auto* desc = FindControl<QPlainTextEdit>(w, QStringLiteral("txtDesc"));
    // 300 characters are inserted at once, and the editor keeps only the first 254.
    desc->insertPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(desc->toPlainText().size(), 254);
}

// The windows the menu hides itself for bring it back however they close.
TEST_F(CharListTest, EveryWindowTheMenuHidesForShowsItAgainWhenItCloses) {
    struct Case {
        const char* button;
        const char* window;
        const char* closeButton;  // nullptr: the close box
    };
    const Case cases[] = {
        {"cmdCreate", "frmNewChar", "cmdClose"}, {"cmdCreate", "frmNewChar", nullptr},
        {"cmdLoad", "frmCharacterLoad", "cmdClose"}, {"cmdLoad", "frmCharacterLoad", nullptr},
        {"cmdChange", "frmChange", "cmdClose"},  {"cmdChange", "frmChange", nullptr},
    };
    frmMain* menu = frmMain::Instance();
    // Each case starts with a new character numbered 1 and a shown menu, so an earlier case's
    // state cannot hide a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.closeButton ? " by its button" : " by its close box"));
        // Change Description needs a character.
        CurrentPlayer() = std::make_shared<clsPlayer>();
        CurrentPlayer()->SetPlayerNum(1);
        menu->Show();
        FindControl<QPushButton>(menu, QString::fromLatin1(c.button))->click();
        QWidget* w = FindWindow(QString::fromLatin1(c.window));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(menu->isVisible());
        // The window is closed either by its own close button or by close(), which a click on the
        // title-bar close box also triggers.
        if (c.closeButton)
            Click(w, c.closeButton);
        else
            w->close();
        // Flushing lets the closed window go, so the check that it is gone and the menu is back
        // sees the final state.
        FlushClosedWindows();
        EXPECT_EQ(FindWindow(QString::fromLatin1(c.window)), nullptr);
        EXPECT_TRUE(menu->isVisible());
    }
    // None of the openings or closings showed a box.
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
