/*
 * Tests the program's start through mdlMain::Main: how it refuses a second instance, reads and
 * checks the data file bmdat.tlm in the program folder, and shows the licence dialog and the main
 * menu behind it. No user drives the dialogs: WhenModal callbacks click or close them, or short
 * timers close whatever modal widget is active. ScriptedBoxes records each message box, so tests
 * count the boxes and read their text. An end of the program shows up as a ProgramEnded exception,
 * and the end handler records its code in endedWith. Tests of a bad data file check both the box's
 * words and that the folder's files and bytes are unchanged after Shutdown, and the last test runs
 * the built program twice as real processes.
 */
#include "datastore/bmdb.h"
#include "datastore/settings.h"
#include "model/globals.h"
#include "model/onlinestate.h"
#include "model/mdlpublic.h"
#include "model/program.h"
#include "shell/frmmain.h"
#include "shell/mdlmain.h"
#include "shell/singleinstance.h"
#include "support/datastore_peek.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"
#include "support/shipped_suite.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <map>
#include <random>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// The start checks the game content, so the game starts only on the whole
// of it: the suite's own copy of the game's content.
class StartTest : public ::testing::Test {
protected:
    // Main looks for bmdat.tlm in the program folder, so pointing the folder at the shipped data
    // file's folder lets a start read the suite's whole content; the end handler only records the
    // code, so the test process goes on.
    void SetUp() override {
        mdlMain::SetProgramFolder(QFileInfo(ShippedDataFile()).absolutePath());
        SetEndProgramHandler([this](int code) { endedWith = code; });
    }
    // Shutdown comes before the folder is cleared, and the empty folder leaves each test to set
    // its own.
    void TearDown() override {
        mdlMain::Shutdown();
        mdlMain::SetProgramFolder(QString());
    }
    // Every top-level widget counts, dialogs too, so a licence or a main menu left open is caught.
    static bool AnyWindowVisible() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) return true;
        return false;
    }
    // Bytes and names of the files in a folder.
    static std::map<QString, QByteArray> Files(const QString& folder) {
        std::map<QString, QByteArray> out;
        // Hidden files are listed too, so any file a start makes beside the data file shows up
        // when two maps are compared; a file that cannot be opened is left out of the map.
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(QDir(folder).filePath(name));
            if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
        }
        return out;
    }
    ScriptedBoxes boxes;
    // No end in these tests gives -100, so a value still -100 shows that no end was asked for.
    int endedWith = -100;
};

// Every value is first set away from its default so the test sees each one written back: the font,
// eight colours and two miss filters make the eleven.
TEST_F(StartTest, SetDefaultDisplayWritesTheElevenDefaults) {
    DisplayFont = QStringLiteral("Courier New");
    Color_PlayerHit = Color_MonsterHit = Color_MonsterDrop = Color_PlayerDie = 1;
    Color_GetItem = Color_MonsterDeath = Color_SpellCast = Color_Mantra = 1;
    Filter_PlayerMiss = Filter_MonsterMiss = -1;
    mdlMain::Set_Default_Display();
    EXPECT_EQ(DisplayFont, QStringLiteral("Arial"));
    const Int32 want[] = {0xFFFF, 0xFF, 0xFF00, 0xFF0000, 0xFFFF, 0xFFFF, 0xFFFF00, 0xFFFF00};
    const Int32 got[] = {Color_PlayerHit, Color_MonsterHit, Color_MonsterDrop, Color_PlayerDie,
                         Color_GetItem,   Color_MonsterDeath, Color_SpellCast, Color_Mantra};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << "colour " << i;
    EXPECT_EQ(Filter_PlayerMiss, 0);
    EXPECT_EQ(Filter_MonsterMiss, 0);
}

// Each piece of online and random state is put out of place first, so the checks after Main show
// that accepting the licence puts each of them back before the menu comes up.
TEST_F(StartTest, AcceptingTheLicenceShowsTheMainMenuWithStateReset) {
    QueueHead = 7;
    QueueTail = 9;
    Dispatching = -1;
    LoggedIn = -1;
    RecvPartial = QStringLiteral("0|half");
    SessionKey = QStringLiteral("k3y");
    RecvQueue[5] = QStringLiteral("0|old|");
    RandomSeed = -5;
    bool sawLicence = false;
    // Runs on the licence dialog once it is modal; every check feeds sawLicence, and Accept is
    // clicked only if it was found, so a missing button ends in a failed check and not a crash.
    WhenModal([&](QWidget* modal) {
        sawLicence = modal->objectName() == QStringLiteral("frmLicense") &&
                     modal->windowTitle() == QStringLiteral("License Agreement");
        auto* txt = FindControl<QPlainTextEdit>(modal, QStringLiteral("txtLicense"));
        sawLicence = sawLicence && txt && txt->isReadOnly() && !txt->toPlainText().isEmpty();
        auto* accept = FindControl<QPushButton>(modal, QStringLiteral("cmdAccept"));
        auto* decline = FindControl<QPushButton>(modal, QStringLiteral("Command1"));
        sawLicence = sawLicence && accept && decline && accept->text() == QStringLiteral("I Accept") &&
                     decline->text() == QStringLiteral("I Disagree");
        if (accept) accept->click();
    });
    // Main returns true here because the licence was accepted and the menu shown; the declining
    // tests below see false.
    EXPECT_TRUE(mdlMain::Main());
    EXPECT_TRUE(sawLicence);
    // The menu must both exist and be visible; one made but hidden does not pass.
    EXPECT_TRUE(frmMain::Exists() && frmMain::Instance()->isVisible());
    EXPECT_EQ(QueueHead, 0);
    EXPECT_EQ(QueueTail, 0);
    EXPECT_EQ(Dispatching, 0);
    EXPECT_EQ(LoggedIn, 0);
    EXPECT_TRUE(RecvPartial.isEmpty());
    EXPECT_TRUE(SessionKey.isEmpty());
    EXPECT_TRUE(RecvQueue[5].isEmpty());
    EXPECT_GE(RandomSeed, 0.0);
    ASSERT_NE(GameDB, nullptr);
    EXPECT_TRUE(GameDB->IsOpen());
    // The store opened is bmdat.tlm in the program folder set in SetUp.
    EXPECT_EQ(GameDB->DBPath(), QDir(QFileInfo(ShippedDataFile()).absolutePath()).filePath(QStringLiteral("bmdat.tlm")));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(StartTest, DecliningOrClosingTheLicenceShowsNoMainMenu) {
    // The end request is caught where the click happens, so that it never
    // crosses the dialog's event loop.
    bool ended = false;
    WhenModal([&ended](QWidget* modal) {
        try {
            FindControl<QPushButton>(modal, QStringLiteral("Command1"))->click();
        } catch (const ProgramEnded&) {
            ended = true;
        }
    });
    // The end was caught inside the callback, so Main returns false instead of throwing; code 0
    // marks declining as an ordinary end.
    EXPECT_FALSE(mdlMain::Main());
    EXPECT_TRUE(ended);
    EXPECT_EQ(endedWith, 0);
    // Either no menu was made or it is hidden.
    EXPECT_FALSE(frmMain::Exists() && frmMain::Instance()->isVisible());
    // Shutting down between the two starts lets the second begin as fresh as the first.
    mdlMain::Shutdown();

    // Closing the licence window without pressing either button refuses it as well.
    WhenModal([](QWidget* modal) { modal->close(); });
    EXPECT_FALSE(mdlMain::Main());
    EXPECT_FALSE(frmMain::Exists() && frmMain::Instance()->isVisible());
    EXPECT_FALSE(AnyWindowVisible());
}

// The bench's start-up report: the licence window's first paint is reported
// on standard output in the documented form and the start goes no further.
TEST_F(StartTest, WithTheStartupReportTheLicenceIsShownReportedAndTheProgramEnds) {
    QTemporaryFile out;
    ASSERT_TRUE(out.open());
    // Flushing first keeps earlier buffered output out of the file; dup keeps a copy of descriptor
    // 1 and dup2 points it at the temporary file, so the report lands there.
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(out.handle(), 1);
    // Set only around this one Main call and unset right after it, so no other test starts with
    // the report on.
    qputenv("BM_REPORT_STARTUP", "1");
    // A report that never comes closes the licence instead of hanging; the
    // timer goes with the test.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    hang.start(kHangLimitMs);
    const bool accepted = mdlMain::Main();
    qunsetenv("BM_REPORT_STARTUP");
    // This flush puts the report's bytes in the file before descriptor 1 is restored and the file
    // is read.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(frmMain::Exists() && frmMain::Instance()->isVisible());
    EXPECT_EQ(endedWith, -100);  // ended by the report, not by "I Disagree"
    EXPECT_EQ(boxes.Count(), 0u);
    out.seek(0);
    const QString report = QString::fromLocal8Bit(out.readAll());
    // Anchored at both ends, so the report must be the only thing printed during the start: one
    // line giving the milliseconds to one decimal place and the monotonic nanoseconds.
    static const QRegularExpression form(
        QStringLiteral("^startup: licence window shown \\d+\\.\\d ms after the process started \\(monotonic \\d+ ns\\)\n$"));
    EXPECT_TRUE(form.match(report).hasMatch()) << report.toStdString();
}

// An empty folder has no bmdat.tlm, so the start ends with code 1 after exactly one box, and no
// window or main menu is ever made.
TEST_F(StartTest, AnUnreadableDataFileEndsBeforeAnyWindow) {
    QTemporaryDir empty;
    mdlMain::SetProgramFolder(empty.path());
    EXPECT_THROW(mdlMain::Main(), ProgramEnded);
    EXPECT_EQ(endedWith, 1);
    ASSERT_EQ(boxes.Count(), 1u);
    // The missing file is told in words, not as an error number.
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("The game's data file ")))
        << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("was not found"))) << boxes.Last().text.toStdString();
    EXPECT_FALSE(AnyWindowVisible());
    EXPECT_FALSE(frmMain::Exists());
}

// A data file the game cannot use ends the start with a box that says what
// is wrong in words a player can act on, and leaves the file's bytes (and
// the folder) as they were: nothing is made, upgraded or written in it.
TEST_F(StartTest, ADataFileThatCannotServeIsLeftAsItWasAndTheBoxSaysHowToMendIt) {
    // The shipped content's whole bytes are the source of the truncated and cut cases below.
    FixtureDb shipped{FixtureDb::ShippedContent{}};
    QFile whole(shipped.Path());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray good = whole.readAll();
    // The generator has a fixed seed, so the 64 KiB of noise are the same bytes on every run.
    QByteArray noise(64 * 1024, '\0');
    std::mt19937 gen(36);
    for (char& b : noise) b = static_cast<char>(gen() & 0xff);
    QTemporaryDir scratch;
    const QString charactersOnly = QDir(scratch.path()).filePath(QStringLiteral("old.tlm"));
    // A file with characters in it but no game content.
    WriteCharactersOnlyFile(charactersOnly);
    QFile old(charactersOnly);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // A file of a build before the characters' scripts were content: its
    // character is there, the script tables are not.
    const QString earlier = QDir(scratch.path()).filePath(QStringLiteral("earlier.tlm"));
    ASSERT_TRUE(QFile::copy(shipped.Path(), earlier));
    {
        // The enclosing block ends this Connection before the file's bytes are read below.
        Connection c;
        c.Open(earlier, dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("DROP TABLE NPC_Script"));
        c.Execute(QStringLiteral("DROP TABLE NPC_Step"));
        c.Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name) VALUES (1, 'Aldric')"));
    }
    QFile earlierFile(earlier);
    ASSERT_TRUE(earlierFile.open(QIODevice::ReadOnly));

    struct Case {
        const char* name;
        bool present;
        QByteArray bytes;
        const char* says;
    };
    // An empty file is told as lacking content, while half a file, a cut end or noise is told as
    // unreadable; only the missing case writes no file at all.
    const Case cases[] = {
        {"empty", true, QByteArray(), "is missing its game content"},
        {"truncated", true, good.left(good.size() / 2), "cannot be read"},
        {"its last bytes cut", true, good.left(good.size() - 100), "cannot be read"},
        {"random bytes", true, noise, "cannot be read"},
        {"characters without content", true, old.readAll(), "is missing its game content"},
        {"content without the characters' scripts", true, earlierFile.readAll(), "is missing its game content"},
        {"missing", false, QByteArray(), "was not found"},
    };
    // Each case writes its bytes as bmdat.tlm in a folder of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("bmdat.tlm"));
        if (c.present) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        }
        // Listed after the file is written, so the comparison below catches any file the start
        // adds to the folder.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        mdlMain::SetProgramFolder(folder.path());
        boxes.Clear();
        endedWith = -100;
        // A start that goes through to the licence fails the case instead of
        // waiting there.
        QTimer licence;
        QObject::connect(&licence, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        // The timer belongs to this case, so it goes with the case and cannot close a window of
        // the next one.
        licence.start(10);

        // Each bad file must end the start with code 1, before any window, after exactly one box.
        EXPECT_THROW(mdlMain::Main(), ProgramEnded);
        EXPECT_EQ(endedWith, 1);
        EXPECT_FALSE(AnyWindowVisible());
        ASSERT_EQ(boxes.Count(), 1u);
        const QString text = boxes.Last().text;
        // Words a player can act on, with no error number before them.
        EXPECT_TRUE(text.startsWith(QStringLiteral("The game's data file "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        // The box names the file by its native path and gives three ways to build the content
        // again: the play script, the gamedata target, and bmbuild writing to that very file.
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"bash build.sh play\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("gamedata target"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("bmbuild --content DATA --out \"%1\"")
                                      .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))))
            << text.toStdString();
        // Shut down before comparing, so the check sees the folder as the program leaves it.
        mdlMain::Shutdown();

        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (c.present) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == c.bytes);
        }
    }
}

// What the box of damaged content says first, before what is wrong.
const QString kDamagedContent =
    QStringLiteral("The game cannot start: the game content in its data file is damaged.\n\n");

// A data file whose game content has a damaged cell, or lacks a row or a
// column the game reads, is found at the start, before any window: one box
// names the table, the row and the column, says what is wrong and how to
// mend it, the file's bytes stay as they were and the program ends.
TEST_F(StartTest, DamagedContentIsToldInOneBoxThatNamesTheCellAndTheFileIsLeftAsItWas) {
    // When alone is set, the box's list of faults must be exactly says, between the opening
    // sentence and the paragraph about the data file.
    struct Case {
        const char* name;
        QStringList damage;
        QString says;
        bool alone = false;  // the box tells these faults and no other
    };
    // Puts the statements WithoutNotNull gives for the table before the update, so the update can
    // write a NULL into that table.
    const auto loose = [](const char* table, const QString& sql) {
        return WithoutNotNull(QString::fromLatin1(table)) << sql;
    };
    // The row is the row's place in the table and the key is its key values, as Monster_Num 13 is
    // row 3 and Type_Num 101 is row 2.
    const auto at = [](const char* table, int row, const char* key, const char* column) {
        return QStringLiteral("In table %1, row %2 (%3), column %4 ")
            .arg(QLatin1String(table))
            .arg(row)
            .arg(QLatin1String(key), QLatin1String(column));
    };
    // The expected figures follow from the damage: 30000000 hit points at level 100 make
    // 3000000000, attack 250 at level 150 makes 37500, an attribute worth 600000000 taken twice is
    // 1200000000, 999990000 plus twice 16505 is 1000023010, and an effect of 20000 taken twice is
    // 40000. hex(zeroblob(500000)) is a million zeros turned into x, and hex(zeroblob(40)) is 80
    // zeros each turned into Ab, 160 letters. A column is removed by copying the other columns
    // into a new table, dropping the old one and renaming the copy.
    const Case cases[] = {
        {"a dungeon's name empty",
         {QStringLiteral("UPDATE Dungeon SET Name = '' WHERE Dungeon_Num = 1")},
         at("Dungeon", 1, "Dungeon_Num 1", "Name") + "is empty, where the game needs a text."},
        {"a dungeon's name Null",
         loose("Dungeon", QStringLiteral("UPDATE Dungeon SET Name = NULL WHERE Dungeon_Num = 1")),
         at("Dungeon", 1, "Dungeon_Num 1", "Name") + "is empty, where the game needs a text."},
        {"a monster's hit points Null",
         loose("Monsters", QStringLiteral("UPDATE Monsters SET HP = NULL WHERE Monster_Num = 11")),
         at("Monsters", 1, "Monster_Num 11", "HP") + "is empty, where the game needs a number."},
        {"a monster's hit points a text",
         {QStringLiteral("UPDATE Monsters SET HP = 'plenty' WHERE Monster_Num = 12")},
         at("Monsters", 2, "Monster_Num 12", "HP") + "holds the text \"plenty\", where the game needs a number."},
        {"a monster's hit points beyond any field",
         {QStringLiteral("UPDATE Monsters SET HP = 1e12 WHERE Monster_Num = 13")},
         at("Monsters", 3, "Monster_Num 13", "HP") + "holds 1000000000000, too large: a monster made at level 100"},
        {"a monster's hit points too large at its level",
         {QStringLiteral("UPDATE Monsters SET HP = 30000000 WHERE Monster_Num = 13")},
         at("Monsters", 3, "Monster_Num 13", "HP") + "holds 30000000, too large: a monster made at level 100 would "
                                                     "have 3000000000, beyond -2147483648 to 2147483647"},
        {"the last foe's attack too large at the level the final chain makes it at",
         {QStringLiteral("UPDATE Monsters SET Attack = 250 WHERE Monster_Num = 999999")},
         at("Monsters", 204, "Monster_Num 999999", "Attack") +
             "holds 250, too large: a monster made at level 150 would have 37500, beyond -32768 to 32767, the range "
             "the game keeps it in."},
        {"a monster's gold below nothing",
         {QStringLiteral("UPDATE Monsters SET Gold = -1 WHERE Monster_Num = 11")},
         at("Monsters", 1, "Monster_Num 11", "Gold") +
             "holds -1, too small: a monster made at level 100 would give -175, where the game takes only 0 to "
             "1000000000 as a monster's gold."},
        {"a monster's experience beyond the most one payment gives at its level",
         {QStringLiteral("UPDATE Monsters SET Exp = 500000 WHERE Monster_Num = 11")},
         at("Monsters", 1, "Monster_Num 11", "Exp") +
             "holds 500000, too large: a monster made at level 100 would give 1521456044, where the game takes only 0 "
             "to 1000000000 as a monster's experience."},
        {"a 16-bit figure beyond its field",
         {QStringLiteral("UPDATE Monsters SET Aggro = 40000 WHERE Monster_Num = 11")},
         at("Monsters", 1, "Monster_Num 11", "Aggro") +
             "holds 40000, beyond -32768 to 32767, the range the game reads it in."},
        {"a room's description blank",
         {QStringLiteral("UPDATE Rooms SET Description = '   ' WHERE Room_Num = 101")},
         at("Rooms", 1, "Room_Num 101", "Description") + "is empty"},
        {"a room of a type no map has",
         {QStringLiteral("UPDATE Rooms SET Room_Type = 9 WHERE Room_Num = 101")},
         at("Rooms", 1, "Room_Num 101", "Room_Type") + "holds 9, where the game knows only 1 to 5."},
        {"an item's worth a text",
         {QStringLiteral("UPDATE Item_Type SET Worth = 'lots' WHERE Type_Num = 101")},
         at("Item_Type", 2, "Type_Num 101", "Worth") + "holds the text \"lots\", where the game needs a whole number."},
        {"a yes or no that is neither",
         {QStringLiteral("UPDATE Item_Type SET [Unique] = 'perhaps' WHERE Type_Num = 101")},
         at("Item_Type", 2, "Type_Num 101", "Unique") +
             "holds the text \"perhaps\", where the game needs True or False."},
        {"a spell's delay beyond its field",
         {QStringLiteral("UPDATE Spells SET Delay = 70000 WHERE Spell_Num = 1")},
         at("Spells", 1, "Spell_Num 1", "Delay") + "holds 70000, beyond -32768 to 32767"},
        {"an effect's value a text, in a table without a key",
         {QStringLiteral("UPDATE Effects SET Value = 'x' WHERE Att_Num = 2 AND Stat_Num = 13")},
         at("Effects", 1, "Att_Num 2, Stat_Num 13", "Value") + "holds the text \"x\""},
        {"an item's worth at its top",
         {QStringLiteral("UPDATE Item_Type SET Worth = 2147483647 WHERE Type_Num = 101")},
         at("Item_Type", 2, "Type_Num 101", "Worth") +
             "holds 2147483647, where the game takes only 0 to 1000000000 as an item's worth."},
        {"an item's worth that the dearest attribute takes beyond the most an item is worth",
         {QStringLiteral("UPDATE Item_Type SET Worth = 999990000 WHERE Type_Num = 101")},
         at("Item_Type", 2, "Type_Num 101", "Worth") +
             "holds 999990000, too large: an item of it with attribute 69 (worth 16505) as its prefix and its suffix "
             "would be worth 1000023010, where the game takes only 0 to 1000000000 as an item's worth."},
        {"an attribute's worth at its top",
         {QStringLiteral("UPDATE Attribute SET Worth = 2147483647 WHERE Att_Num = 2")},
         at("Attribute", 2, "Att_Num 2", "Worth") +
             "holds 2147483647, where the game takes only 0 to 1000000000 as an attribute's worth."},
        {"an attribute's worth that twice is beyond the most an item is worth",
         {QStringLiteral("UPDATE Attribute SET Worth = 600000000 WHERE Att_Num = 2")},
         at("Attribute", 2, "Att_Num 2", "Worth") +
             "holds 600000000, too large: an item with it as its prefix and its suffix would be worth 1200000000, "
             "where the game takes only 0 to 1000000000 as an item's worth."},
        {"an attribute's worth at its bottom",
         {QStringLiteral("UPDATE Attribute SET Worth = -2147483648 WHERE Att_Num = 3")},
         at("Attribute", 3, "Att_Num 3", "Worth") +
             "holds -2147483648, where the game takes only 0 to 1000000000 as an attribute's worth."},
        {"an effect's value that two attributes of an item sum beyond its field",
         {QStringLiteral("UPDATE Effects SET Value = 20000 WHERE Att_Num = 2 AND Stat_Num = 13")},
         at("Effects", 1, "Att_Num 2, Stat_Num 13", "Value") +
             "holds 20000, too large: an item with attribute 2 as its prefix and attribute 2 as its suffix would have "
             "40000 in its DEX bonus, beyond -32768 to 32767, the range the game keeps it in."},
        {"an item naming no category",
         {QStringLiteral("UPDATE Item_Type SET Cat_Num = 77 WHERE Type_Num = 101")},
         at("Item_Type", 2, "Type_Num 101", "Cat_Num") +
             "holds 77, which names no row of Item_Category (its Cat_Num)."},
        {"a dungeon's description of a million letters",
         {QStringLiteral("UPDATE Dungeon SET Description = replace(hex(zeroblob(500000)), '0', 'x') "
                         "WHERE Dungeon_Num = 1")},
         at("Dungeon", 1, "Dungeon_Num 1", "Description") +
             "holds a text of 1000000 characters, beyond 1000, the most a description may have."},
        {"a room's description of a million letters",
         {QStringLiteral("UPDATE Rooms SET Description = replace(hex(zeroblob(500000)), '0', 'x') "
                         "WHERE Room_Num = 102")},
         at("Rooms", 2, "Room_Num 102", "Description") +
             "holds a text of 1000000 characters, beyond 1000, the most a description may have."},
        {"a monster's name as long as a line",
         {QStringLiteral("UPDATE Monsters SET Monster_Name = replace(hex(zeroblob(40)), '0', 'Ab') "
                         "WHERE Monster_Num = 12")},
         at("Monsters", 2, "Monster_Num 12", "Monster_Name") +
             "holds a text of 160 characters, beyond 60, the most a name may have."},
        {"a dungeon missing",
         {QStringLiteral("DELETE FROM Dungeon WHERE Dungeon_Num = 3")},
         "Table Dungeon lacks a row Dungeon_Num 3, which the game needs as a dungeon."},
        {"a guardian missing",
         {QStringLiteral("DELETE FROM Monsters WHERE Monster_Num = 999991")},
         "Table Monsters lacks a row Monster_Num 999991, which the game needs as the guardian of dungeon 1."},
        {"a named character's item missing",
         {QStringLiteral("DELETE FROM Item_Type WHERE Type_Num = 100046")},
         "Table Item_Type lacks a row Type_Num 100046, which the game needs as an item of a named character or quest "
         "monster of dungeon 1."},
        {"a dungeon without rooms",
         {QStringLiteral("UPDATE Dungeon SET MAXROOMS = 0 WHERE Dungeon_Num = 2")},
         at("Dungeon", 2, "Dungeon_Num 2", "MAXROOMS") + "holds 0, where a dungeon needs at least 4 rooms."},
        {"a dungeon of as many rooms as their numbers reach",
         {QStringLiteral("UPDATE Dungeon SET MAXROOMS = 32767 WHERE Dungeon_Num = 3")},
         at("Dungeon", 3, "Dungeon_Num 3", "MAXROOMS") + "holds 32767, where a dungeon has at most 1000 rooms."},
        {"a dungeon without room descriptions",
         {QStringLiteral("DELETE FROM Dungeon_Room WHERE Dungeon_Num = 2")},
         "Table Dungeon_Room lacks a row Dungeon_Num 2 with a room description of Room_Type 1, which the dungeon's map "
         "needs."},
        {"a column missing",
         {QStringLiteral("CREATE TABLE s AS SELECT Spell_Num, Spell_Name, Amount, Cost, [Desc], Difficulty, Effect, "
                         "Effect_Msg FROM Spells"),
          QStringLiteral("DROP TABLE Spells"), QStringLiteral("ALTER TABLE s RENAME TO Spells")},
         "Table Spells lacks the column Delay, which the game reads."},
        {"a column missing of the table the items' bonuses are named by",
         {QStringLiteral("CREATE TABLE s AS SELECT Stat_Num FROM Stat"), QStringLiteral("DROP TABLE Stat"),
          QStringLiteral("ALTER TABLE s RENAME TO Stat")},
         "Table Stat lacks the column Stat_Name, which the game reads.", true},
        {"a script row of an act that is none",
         {QStringLiteral("UPDATE NPC_Script SET Act = 7 WHERE Script_Num = 10")},
         at("NPC_Script", 1, "Script_Num 10", "Act") + "holds 7, where the game knows only 1 to 2."},
        {"a script row naming no monster",
         {QStringLiteral("UPDATE NPC_Script SET Monster_Num = 4242 WHERE Script_Num = 10")},
         at("NPC_Script", 1, "Script_Num 10", "Monster_Num") +
             "holds 4242, which names no row of Monsters (its Monster_Num)."},
        {"a script step's action a text",
         {QStringLiteral("UPDATE NPC_Step SET Action = 'say' WHERE Script_Num = 10 AND Step = 1")},
         at("NPC_Step", 1, "Script_Num 10, Step 1", "Action") +
             "holds the text \"say\", where the game needs a whole number."},
        {"the village rooms' descriptions of a dungeon empty, told as no lack of a village room",
         {QStringLiteral("UPDATE Rooms SET Description = '' WHERE Room_Num IN (101, 102)")},
         at("Rooms", 1, "Room_Num 101", "Description") + "is empty, where the game needs a text.\n" +
             at("Rooms", 2, "Room_Num 102", "Description") + "is empty, where the game needs a text.",
         true},
        {"a creature called up at level 0",
         {QStringLiteral("UPDATE NPC_Step SET Level = 0 WHERE Script_Num = 370 AND Step = 2")},
         at("NPC_Step", 133, "Script_Num 370, Step 2", "Level") + "holds 0, where the game knows only 1 to 100."},
    };
    // Each case gets its own damaged copy of the shipped file, and the snapshot of the copy's
    // folder is taken before the start, so names and bytes can both be compared after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureDb damaged(ShippedDataFile(), c.damage);
        const QString folder = QFileInfo(damaged.Path()).absolutePath();
        const auto before = Files(folder);
        mdlMain::SetProgramFolder(folder);
        boxes.Clear();
        endedWith = -100;
        // A start that goes through to the licence fails the case instead of
        // waiting there.
        QTimer licence;
        QObject::connect(&licence, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        licence.start(10);

        // Damage must end the start with code 1 before any window, before the main menu is even
        // made.
        EXPECT_THROW(mdlMain::Main(), ProgramEnded);
        EXPECT_EQ(endedWith, 1);
        EXPECT_FALSE(AnyWindowVisible());
        EXPECT_FALSE(frmMain::Exists());
        ASSERT_EQ(boxes.Count(), 1u);
        const QString text = boxes.Last().text;
        // A plain sentence first, the details after it.
        EXPECT_TRUE(text.startsWith(kDamagedContent)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        // For these cases nothing else may be told: the faults sit right after the opening
        // sentence and are followed at once by the paragraph about the data file.
        if (c.alone) {
            EXPECT_TRUE(text.contains(kDamagedContent + c.says + QStringLiteral("\n\nThe data file ")))
                << text.toStdString();
        }
        // The box says the copy at its native path is left alone and tells how to build the
        // content again, with the bmbuild line writing to that same path.
        EXPECT_TRUE(text.contains(QStringLiteral("The data file %1 has been left as it is.")
                                      .arg(QDir::toNativeSeparators(damaged.Path()))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"bash build.sh play\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("cmake --build build --target gamedata"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("bmbuild --content DATA --out \"%1\"")
                                      .arg(QDir::toNativeSeparators(damaged.Path()))))
            << text.toStdString();
        mdlMain::Shutdown();
        // Names and bytes of every file in the folder, hidden ones included, must match the
        // snapshot.
        EXPECT_TRUE(Files(folder) == before);
    }
}

// Content with many faults is still told in one box: its first three, each
// on a line of its own, and how many more there are, which building the
// content again replaces as well.
TEST_F(StartTest, ManyFaultsAreToldInOneBoxByTheFirstFewAndTheirCount) {
    // Emptying the names of dungeons 1 to n makes n faults: 5 leaves 2 untold, 4 leaves 1, told in
    // the singular, and 3 leaves none, so no count line follows.
    struct Case {
        int emptied;  // the dungeons whose names are emptied, from the first
        const char* more;  // the line after the first three; none when there are no more
    };
    const Case cases[] = {
        {5, "2 more faults of the content are not shown here; building the game content again, as told below, "
            "replaces them with sound content."},
        {4, "1 more fault of the content is not shown here; building the game content again, as told below, "
            "replaces it with sound content."},
        {3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emptied);
        // Dungeon_Num <= n empties the first n names in one update.
        FixtureDb damaged(ShippedDataFile(),
                          {QStringLiteral("UPDATE Dungeon SET Name = '' WHERE Dungeon_Num <= %1").arg(c.emptied)});
        mdlMain::SetProgramFolder(QFileInfo(damaged.Path()).absolutePath());
        boxes.Clear();
        QTimer licence;
        QObject::connect(&licence, &QTimer::timeout, [] {
            if (QWidget* m = QApplication::activeModalWidget()) m->close();
        });
        licence.start(10);
        EXPECT_THROW(mdlMain::Main(), ProgramEnded);
        ASSERT_EQ(boxes.Count(), 1u);
        const QString text = boxes.Last().text;
        QStringList told;
        // The first three faults in dungeon order, then the count line when there is one, joined
        // by newlines.
        for (int d = 1; d <= 3; ++d)
            told << QStringLiteral("In table Dungeon, row %1 (Dungeon_Num %1), column Name is empty, where the game "
                                   "needs a text.")
                        .arg(d);
        if (c.more) told << QString::fromLatin1(c.more);
        // Checked as the box's beginning, so the order of the lines and the blank line before the
        // data file's paragraph both count.
        EXPECT_TRUE(
            text.startsWith(kDamagedContent + told.join(QLatin1Char('\n')) + QStringLiteral("\n\nThe data file ")))
            << text.toStdString();
        // The fourth fault is counted but never written out.
        EXPECT_FALSE(text.contains(QStringLiteral("row 4"))) << text.toStdString();
        mdlMain::Shutdown();
    }
}

// However the main menu fails to come up after "I Accept" (here a dungeon's
// name emptied under the running game, after the content was checked), the
// error is told once and the program ends instead of running on without a
// window.
TEST_F(StartTest, AnErrorAfterTheLicenceEndsTheProgramInsteadOfLeavingItWithoutAWindow) {
    // An undamaged copy passes the check at the start, so the damage is made only inside the
    // licence callback, through a connection of its own, after the check and before the click.
    FixtureDb copy(ShippedDataFile(), {});
    mdlMain::SetProgramFolder(QFileInfo(copy.Path()).absolutePath());
    bool escaped = false;
    WhenModal([&](QWidget* modal) {
        {
            Connection c;
            c.Open(copy.Path(), dbsettings::DatabasePassword());
            for (const QString& sql : WithoutNotNull(QStringLiteral("Dungeon"))) c.Execute(sql);
            c.Execute(QStringLiteral("UPDATE Dungeon SET Name = NULL WHERE Dungeon_Num = 1"));
        }
        // Requerying the store's dungeon set makes the running game read the NULL just written.
        DataStorePeek(*GameDB).rsDungeon.Requery();
        try {
            LeftClick(FindControl<QPushButton>(modal, QStringLiteral("cmdAccept")));
        } catch (const std::exception&) {
            escaped = true;
        }
    });
    // No std::exception leaves the click, yet the start still ends with code 1 and one box giving
    // the error's number and text.
    EXPECT_THROW(mdlMain::Main(), ProgramEnded);
    EXPECT_FALSE(escaped);
    EXPECT_EQ(endedWith, 1);
    EXPECT_FALSE(AnyWindowVisible());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("94 - Invalid use of Null"));
}

TEST_F(StartTest, ASecondInstanceEndsAtOnceAndLeavesTheFirstAlone) {
    SingleInstance first;
    // The first hold on the lock is taken in this process, so Main finds another instance already
    // holding it.
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(mdlMain::Main());  // silent: no box, no window, no data store
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(GameDB, nullptr);
    EXPECT_FALSE(AnyWindowVisible());
    // After the refused start, the first holder can still acquire, as it could before.
    EXPECT_TRUE(first.Acquire());
}

// The real program, started twice: the second run ends at once with status 0
// while the first waits at the licence.
TEST(ProgramProcess, StartedTwiceTheSecondEndsAtOnce) {
    // BM_BINARY_DIR is where the build puts the program; when it has not been built, the test is
    // skipped rather than failed.
    const QString program = QStringLiteral(BM_BINARY_DIR "/brindlemoor");
    if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir folder, runtime;
    // Its own folder and data file, so the player's file is never touched.
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("brindlemoor"));
    ASSERT_TRUE(QFile::copy(program, copy));
    ASSERT_TRUE(QFile::copy(ShippedDataFile(), QDir(folder.path()).filePath(QStringLiteral("bmdat.tlm"))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run with no display, and the temporary runtime
    // folder is where the lock file appears, so these two runs share a lock that no other run
    // sees.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess first, second;
    first.setProcessEnvironment(env);
    second.setProcessEnvironment(env);
    first.start(copy, {});
    ASSERT_TRUE(first.waitForStarted(kHangLimitMs));
    // Wait until the first run holds its lock, however long its start takes.
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms until the lock file appears, the first run ends, or the hang limit passes;
    // the two asserts after it tell a first run that ended apart from one that never took the
    // lock.
    while (!QFile::exists(QDir(runtime.path()).filePath(QStringLiteral("brindlemoor.lock"))) &&
           first.state() == QProcess::Running && waited.elapsed() < kHangLimitMs)
        QThread::msleep(20);
    ASSERT_EQ(first.state(), QProcess::Running);
    ASSERT_TRUE(QFile::exists(QDir(runtime.path()).filePath(QStringLiteral("brindlemoor.lock"))));
    second.start(copy, {});
    // The second run must end on its own, normally and with status 0, while the first is still
    // running at the licence.
    ASSERT_TRUE(second.waitForFinished(kHangLimitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first run is killed, since it would otherwise wait at the licence for ever.
    first.kill();
    first.waitForFinished(kHangLimitMs);
}

}  // namespace
