#include "datastore/connection.h"
#include "datastore/contentcheck.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "mapgen/mdlmap.h"
#include "model/contentrows.h"
#include "model/monsterlevels.h"
#include "model/variantconv.h"
#include "support/fixture_db.h"
#include "support/hang_limit.h"
#include "support/qt_print.h"
#include "tools/contentbuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <random>
#include <gtest/gtest.h>

namespace {

using contentbuild::ParseSource;

TEST(ContentSource, RecordsFoldedAndLiteralTextsNullsAndComments) {
    const QString text = QStringLiteral(
        "# a comment\n"
        "Dungeon_Num: 1\n"
        "Name: The Old Mine\n"
        "MAXROOMS: 20\n"
        "Description:\n"
        "    First line\n"
        "    folds on.\n"
        "\n"
        "# the second row\n"
        "Dungeon_Num: 2\n"
        "Name: ~\n"
        "Description: |\n"
        "    Para one.\n"
        "\n"
        "      Indented more.\n"
        "MAXROOMS: 4\n");
    const auto t = ParseSource(QStringLiteral("Dungeon"), text);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].value(QStringLiteral("Description")).toString(), QStringLiteral("First line folds on."));
    EXPECT_EQ(t.rows[0].value(QStringLiteral("MAXROOMS")).toString(), QStringLiteral("20"));
    EXPECT_TRUE(t.rows[1].value(QStringLiteral("Name")).isNull());
    EXPECT_EQ(t.rows[1].value(QStringLiteral("Description")).toString(), QStringLiteral("Para one.\n\n  Indented more."));
    EXPECT_EQ(t.rows[1].value(QStringLiteral("MAXROOMS")).toString(), QStringLiteral("4"));

    const auto tab = ParseSource(QStringLiteral("Dungeon_Room"), QStringLiteral("# join\n@columns Dungeon_Num Room_Num\n1 2\n\n3 4\n"));
    ASSERT_EQ(tab.rows.size(), 2u);
    EXPECT_EQ(tab.rows[1].value(QStringLiteral("Room_Num")).toString(), QStringLiteral("4"));
}

TEST(ContentSource, MistakesAreReportedWithTheirLine) {
    struct Case { const char* table; const char* text; const char* wantInMessage; };
    const Case cases[] = {
        {"Dungeon", "Dungeon_Num: 1\n\n  stray indent\n", "indented"},
        {"Dungeon", "Dungeon_Num: 1\nDungeon_Num: 2\n", "twice"},
        {"Dungeon", "Dungeon_Num: 1\ndungeon_num: 2\n", "column dungeon_num given twice: line 1 gives it as Dungeon_Num"},
        {"Dungeon_Room", "@columns Dungeon_Num Room_Num dungeon_num\n1 2 3\n",
         "@columns names column dungeon_num twice, first as Dungeon_Num"},
        {"Dungeon_Room", "@columns Room_Num Room_Num\n1 2\n", "@columns names column Room_Num twice"},
        {"Dungeon", "just words\n", "expected"},
        {"Dungeon_Room", "@columns Dungeon_Num Room_Num\n1 2 3\n", "3 values"},
    };
    for (const Case& c : cases) {
        try {
            ParseSource(QString::fromUtf8(c.table), QString::fromUtf8(c.text), QStringLiteral("X.txt"));
            ADD_FAILURE() << c.text;
        } catch (const BMError& e) {
            EXPECT_TRUE(e.Description().contains(QString::fromUtf8(c.wantInMessage))) << e.Description().toStdString();
            EXPECT_TRUE(e.Description().startsWith(QStringLiteral("X.txt:")));
        }
    }
}

// A source is UTF-8 text: what is not (a byte of another code page, a
// sequence cut short, a longer form than its character needs, a surrogate,
// beyond U+10FFFF) is told at its line, by its first such byte; any
// character UTF-8 holds is read as it is, U+FFFD written out too.
TEST(ContentSource, ALineThatIsNotUtf8IsToldAtItsLineByItsFirstByte) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* byte;  // the byte told; none: the text is read as it stands
        QString read;
    };
    const Case cases[] = {
        {"two-byte letters", "Caf\xC3\xA9 \xC3\xB1", nullptr, QStringLiteral("Caf\u00E9 \u00F1")},
        {"the euro sign", "\xE2\x82\xAC 5", nullptr, QStringLiteral("\u20AC 5")},
        {"a character beyond the first plane", "\xF0\x9F\x90\x89", nullptr, QStringLiteral("\U0001F409")},
        {"U+FFFD written out", "\xEF\xBF\xBD", nullptr, QStringLiteral("\uFFFD")},
        {"a Windows code page letter", "Caf\xE9", "0xE9", {}},
        {"a sequence cut short by the line's end", "Caf\xC3", "0xC3", {}},
        {"a sequence cut short by a letter", "\xE2\x82x", "0xE2", {}},
        {"a stray continuation byte", "ab\x80", "0x80", {}},
        {"a longer form than needed", "\xC0\xAF", "0xC0", {}},
        {"a surrogate", "\xED\xA0\x80", "0xED", {}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "0xF4", {}},
        {"no UTF-8 byte at all", "ok \xFF \xE9", "0xFF", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList faults;
        const auto t = ParseSource(QStringLiteral("Stat"), QByteArray("Stat_Num: 1\nStat_Name: ") + c.bytes + "\n",
                                   QStringLiteral("Stat.txt"), &faults);
        ASSERT_EQ(t.rows.size(), 1u);
        if (!c.byte) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(t.rows[0].value(QStringLiteral("Stat_Name")).toString(), c.read);
            continue;
        }
        ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(faults[0].startsWith(QStringLiteral("Stat.txt:2: byte %1 ").arg(QString::fromLatin1(c.byte))))
            << faults[0].toStdString();
    }
}

// The sources' mistakes are told all at once, file by file and each at its
// line: the reading goes on past each one, and the rows around it are read.
TEST(ContentSource, TheMistakesOfEverySourceAreToldTogether) {
    QTemporaryDir dir;
    const auto write = [&dir](const char* name, const char* text) {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("Dungeon.txt", "just words\nDungeon_Num: 1\nDungeon_Num: 2\n  folds on\nName: A\n\n  stray indent\n");
    write("Stat.txt", "@columns Stat_Num Stat_Name\n1 STR extra\n2 INT\n");
    write("Nothing.txt", "A: 1\n");
    QStringList faults;
    const auto dungeon =
        ParseSource(QStringLiteral("Dungeon"),
                    QStringLiteral("just words\nDungeon_Num: 1\nDungeon_Num: 2\n  folds on\nName: A\n\n  stray indent\n"),
                    QStringLiteral("D.txt"), &faults);
    ASSERT_EQ(dungeon.rows.size(), 1u);
    EXPECT_EQ(dungeon.rows[0].value(QStringLiteral("Dungeon_Num")).toString(), QStringLiteral("1"));
    EXPECT_EQ(dungeon.rows[0].value(QStringLiteral("Name")).toString(), QStringLiteral("A"));
    try {
        contentbuild::ReadFolder(dir.path());
        ADD_FAILURE() << "read";
    } catch (const BMError& e) {
        const QString d = QDir(dir.path()).filePath(QStringLiteral("Dungeon.txt"));
        EXPECT_EQ(e.Description().split(QLatin1Char('\n')),
                  (QStringList{d + QStringLiteral(":1: expected 'Column: value'"),
                               d + QStringLiteral(":3: column Dungeon_Num given twice"),
                               d + QStringLiteral(":7: indented line outside a value"),
                               QStringLiteral("Nothing.txt: no table of that name"),
                               QDir(dir.path()).filePath(QStringLiteral("Stat.txt")) +
                                   QStringLiteral(":2: 3 values for 2 columns")}));
    }
}

class BuildTest : public ::testing::Test {
protected:
    void Write(const QString& name, const QString& text) {
        QFile f(QDir(content.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    QString Out() const { return QDir(out.path()).filePath(QStringLiteral("bmdat.tlm")); }
    // The game's own content sources, copied into the content folder.
    void CopyShippedContent() {
        const QDir shipped(QStringLiteral(BM_SOURCE_DIR "/data"));
        for (const QString& f : shipped.entryList({QStringLiteral("*.txt")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(f), QDir(content.path()).filePath(f))) << f.toStdString();
    }
    QTemporaryDir content, out;
};

TEST_F(BuildTest, RowsAreCheckedAgainstTheSchema) {
    struct Case { const char* file; const char* text; const char* want; };
    const Case cases[] = {
        {"Dungeon.txt", "Dungeon_Num: 1\nName: A\nDescription: B\n", "MAXROOMS is missing"},
        {"Dungeon.txt", "Dungeon_Num: 1\nName: A\nDescription: B\nMAXROOMS: 40000\n", "out of range"},
        {"Dungeon.txt", "Dungeon_Num: 1\nName: A\nDescription: B\nMAXROOMS: many\n", "whole number"},
        {"Dungeon.txt", "Dungeon_Num: 1\nName: ~\nDescription: B\nMAXROOMS: 4\n", "may not be Null"},
        {"Dungeon.txt", "Dungeon_Num: 1\nName: A\nDescription: B\nMAXROOMS: 4\nColour: red\n", "no column Colour"},
        {"Dungeon.txt", "Dungeon_Num: 1\nName: A\nDescription: B\nMAXROOMS: 4\n\nDungeon_Num: 1\nName: C\nDescription: D\nMAXROOMS: 4\n",
         "given twice"},
        {"Monster_Dungeon.txt", "@columns Monster_Num\n1\n", "Dungeon_Num is missing"},
        {"Player.txt", "Player_Num: 1\n", "character table"},
        {"Nothing.txt", "A: 1\n", "no table"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QFile f(QDir(dir.path()).filePath(QString::fromUtf8(c.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        try {
            contentbuild::BuildDataFile(dir.path(), Out(), dbsettings::DatabasePassword());
            ADD_FAILURE() << c.text;
        } catch (const BMError& e) {
            EXPECT_TRUE(e.Description().contains(QString::fromUtf8(c.want))) << e.Description().toStdString();
        }
    }
}

TEST_F(BuildTest, TheFileHoldsEverySchemaTableAndNeedsItsPassword) {
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n"));
    contentbuild::BuildDataFile(content.path(), Out(), dbsettings::DatabasePassword());

    Connection c;
    c.Open(Out(), dbsettings::DatabasePassword());
    for (const TableDef& t : schema::Tables()) {
        const QueryResult info = c.Query(QStringLiteral("PRAGMA table_info([%1])").arg(t.name));
        QStringList have;
        for (const auto& r : info.rows) have << r[1].toString();
        QStringList want;
        for (const auto& col : t.columns) want << col.name;
        EXPECT_EQ(have, want) << t.name.toStdString();
    }
    c.Close();

    // Without the password the file is unreadable, and it is no plain database.
    Connection wrong;
    EXPECT_THROW(wrong.Open(Out(), QStringLiteral("not the password")), BMError);
    QFile raw(Out());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.read(16).startsWith("SQLite format 3"));
}

TEST_F(BuildTest, RebuildingReplacesContentAndKeepsCharacters) {
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n\nStat_Num: 2\nStat_Name: INT\n"));
    contentbuild::BuildDataFile(content.path(), Out(), dbsettings::DatabasePassword());
    {
        Connection c;
        c.Open(Out(), dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name, Level) VALUES (1, 'Aldric', 12)"));
        c.Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Player_Num) VALUES (1, 5, 1)"));
        c.Execute(QStringLiteral("INSERT INTO player_settings (Player_Num, Color_0) VALUES (1, 255)"));
        c.Execute(
            QStringLiteral("INSERT INTO pending_trades (Player_Num, Kind, Listing_ID, Gold) VALUES (1, 35, 8, 40)"));
    }
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n"));
    contentbuild::BuildDataFile(content.path(), Out(), dbsettings::DatabasePassword());

    Connection c;
    c.Open(Out(), dbsettings::DatabasePassword());
    EXPECT_EQ(c.Query(QStringLiteral("SELECT count(*) FROM Stat")).rows[0][0].toInt(), 1);
    const auto p = c.Query(QStringLiteral("SELECT Player_Name, Level FROM Player"));
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0][0].toString(), QStringLiteral("Aldric"));
    EXPECT_EQ(p.rows[0][1].toInt(), 12);
    EXPECT_EQ(c.Query(QStringLiteral("SELECT count(*) FROM Item")).rows[0][0].toInt(), 1);
    EXPECT_EQ(c.Query(QStringLiteral("SELECT Color_0 FROM player_settings")).rows[0][0].toInt(), 255);
    EXPECT_EQ(c.Query(QStringLiteral("SELECT Gold FROM pending_trades WHERE Listing_ID = 8")).rows[0][0].toInt(), 40);
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Puts `to` (bytes, one line or more) in place of the first line of the
// file that is `from` (after the first that is `after`, when given); the
// line (from 1) of the last line put, 0 when `from` is not there.
qsizetype ChangeLine(const QString& file, const char* from, const char* to, const char* after = nullptr) {
    QList<QByteArray> lines = Bytes(file).split('\n');
    const qsizetype start = after ? lines.indexOf(QByteArray(after)) : 0;
    const qsizetype at = start < 0 ? -1 : lines.indexOf(QByteArray(from), start);
    if (at < 0) {
        ADD_FAILURE() << file.toStdString() << ": no line " << from << " after " << (after ? after : "the start");
        return 0;
    }
    lines[at] = QByteArray(to);
    Put(file, lines.join('\n'));
    return at + 1 + QByteArray(to).count('\n');
}

// What a built file holds: its Stat rows and the name of character 1 ("" when
// there is none).
struct Held {
    int stats = -1;
    QString character;
    bool waitingTrades = false;
};

Held Read(const QString& path) {
    Connection c;
    Held h;
    try {
        c.Open(path, dbsettings::DatabasePassword());
    } catch (const BMError& e) {
        ADD_FAILURE() << path.toStdString() << ": " << e.Description().toStdString();
        return h;
    }
    if (c.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'Stat'")).rows.empty()) return h;
    h.stats = c.Query(QStringLiteral("SELECT count(*) FROM Stat")).rows[0][0].toInt();
    const auto p = c.Query(QStringLiteral("SELECT Player_Name FROM Player WHERE Player_Num = 1"));
    if (!p.rows.empty()) h.character = p.rows[0][0].toString();
    h.waitingTrades =
        !c.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'pending_trades'")).rows.empty();
    return h;
}

QByteArray Noise(int size) {
    QByteArray b(size, '\0');
    std::mt19937 gen(36);
    for (char& c : b) c = static_cast<char>(gen() & 0xff);
    return b;
}

// Built when the file lacks the content, whatever its time: a file without
// it (or with a cell the game cannot read) gets it and keeps its characters; one that cannot be read is kept under
// a name of its own, beside a new one; a file that holds it is not written.
TEST_F(BuildTest, TheContentIsWrittenWheneverTheFileLacksIt) {
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n\nStat_Num: 2\nStat_Name: INT\n"));
    const auto sources = contentbuild::ReadFolder(content.path());
    const QString pw = dbsettings::DatabasePassword();
    QTemporaryDir scratch;
    const QString goodPath = QDir(scratch.path()).filePath(QStringLiteral("good.tlm"));
    contentbuild::BuildDataFile(sources, goodPath, pw);
    const QByteArray good = Bytes(goodPath);

    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool written;
        bool setAside;
        const char* character;
    };
    // The good file changed by the statements, with a character added.
    const auto aldricAfter = [&](QStringList sql) {
        return [&, sql](const QString& p) {
            Put(p, good);
            Connection c;
            c.Open(p, pw);
            for (const QString& s : sql) c.Execute(s);
            c.Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name) VALUES (1, 'Aldric')"));
        };
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, true, false, ""},
        {"empty", [](const QString& p) { Put(p, QByteArray()); }, true, false, ""},
        {"characters without content", [](const QString& p) { WriteCharactersOnlyFile(p); }, true, false, "Aldric"},
        {"a content table short of rows", aldricAfter({QStringLiteral("DELETE FROM Stat WHERE Stat_Num = 2")}),
         true, false, "Aldric"},
        {"a cell emptied after its build", aldricAfter({QStringLiteral("UPDATE Stat SET Stat_Name = '' WHERE Stat_Num = 2")}),
         true, false, "Aldric"},
        {"made before the characters' scripts were content",
         aldricAfter({QStringLiteral("DROP TABLE NPC_Script"), QStringLiteral("DROP TABLE NPC_Step")}), true, false,
         "Aldric"},
        {"truncated", [&](const QString& p) { Put(p, good.left(good.size() / 2)); }, true, true, ""},
        {"its last bytes cut", [&](const QString& p) { Put(p, good.left(good.size() - 100)); }, true, true, ""},
        {"random bytes, a damaged file kept already",
         [](const QString& p) {
             Put(p + QStringLiteral(".damaged"), "an earlier one");
             Put(p, Noise(64 * 1024));
         },
         true, true, ""},
        {"holding the content", [&](const QString& p) { Put(p, good); }, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bmdat.tlm"));
        c.make(path);
        const QByteArray before = Bytes(path);
        const QByteArray earlier = Bytes(path + QStringLiteral(".damaged"));

        const auto outcome = contentbuild::Build(sources, path, pw, contentbuild::When::Lacking);
        EXPECT_EQ(outcome.written, c.written);
        EXPECT_EQ(outcome.rows, c.written ? 2 : 0);
        const Held held = Read(path);
        EXPECT_EQ(held.stats, 2);
        EXPECT_EQ(held.character, QString::fromUtf8(c.character));
        EXPECT_TRUE(held.waitingTrades);
        if (!c.written) {
            EXPECT_TRUE(Bytes(path) == before);
        }
        if (c.setAside) {
            ASSERT_FALSE(outcome.setAside.isEmpty());
            EXPECT_TRUE(Bytes(outcome.setAside) == before) << outcome.setAside.toStdString();
            EXPECT_EQ(QFileInfo(outcome.setAside).absolutePath(), QFileInfo(path).absolutePath());
            if (!earlier.isEmpty()) {
                EXPECT_TRUE(Bytes(path + QStringLiteral(".damaged")) == earlier);
            }
        } else {
            EXPECT_TRUE(outcome.setAside.isEmpty());
        }
    }
}

// The data file's build target, tried in a project of its own with the real
// content tool: it mends a file emptied or stripped after its last build,
// though the file is newer than every source, and keeps its characters.
TEST_F(BuildTest, TheGameDataTargetMendsAFileNewerThanItsSources) {
    const QString tool = QStringLiteral(BM_BINARY_DIR "/bmbuild");
    ASSERT_TRUE(QFile::exists(tool));
    // The tool holds the content to all the game asks of it: the game's own.
    CopyShippedContent();
    int stats = 0;
    for (const auto& t : contentbuild::ReadFolder(content.path()))
        if (t.table == QStringLiteral("Stat")) stats = static_cast<int>(t.rows.size());
    ASSERT_GT(stats, 0);
    QTemporaryDir project;
    const QString data = QDir(project.path()).filePath(QStringLiteral("build/bmdat.tlm"));
    QFile lists(QDir(project.path()).filePath(QStringLiteral("CMakeLists.txt")));
    ASSERT_TRUE(lists.open(QIODevice::WriteOnly));
    lists.write(QStringLiteral("cmake_minimum_required(VERSION 3.21)\n"
                               "project(GameDataRule NONE)\n"
                               "add_executable(bmbuild IMPORTED)\n"
                               "set_target_properties(bmbuild PROPERTIES IMPORTED_LOCATION \"%1\")\n"
                               "include(\"%2/cmake/gamedata.cmake\")\n"
                               "bm_game_data(gamedata ALL TOOL bmbuild CONTENT \"%3\" OUT \"%4\")\n")
                    .arg(tool, QStringLiteral(BM_SOURCE_DIR), content.path(), data)
                    .toUtf8());
    lists.close();
    const auto cmake = [&](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(BM_CMAKE_COMMAND), args);
        EXPECT_TRUE(p.waitForFinished(kHangLimitMs));
        const QString said = QString::fromUtf8(p.readAll());
        EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
        return said;
    };
    const QString build = QDir(project.path()).filePath(QStringLiteral("build"));
    cmake({QStringLiteral("-S"), project.path(), QStringLiteral("-B"), build});
    cmake({QStringLiteral("--build"), build, QStringLiteral("--target"), QStringLiteral("gamedata")});
    EXPECT_EQ(Read(data).stats, stats);

    QFile::remove(data);
    WriteCharactersOnlyFile(data);
    cmake({QStringLiteral("--build"), build, QStringLiteral("--target"), QStringLiteral("gamedata")});
    Held held = Read(data);
    EXPECT_EQ(held.stats, stats);
    EXPECT_EQ(held.character, QStringLiteral("Aldric"));

    Put(data, QByteArray());
    cmake({QStringLiteral("--build"), build, QStringLiteral("--target"), QStringLiteral("gamedata")});
    EXPECT_EQ(Read(data).stats, stats);

    // A content table that lost a column the game reads (here the one the
    // items' bonuses are named by) is written again with it.
    {
        Connection c;
        c.Open(data, dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("CREATE TABLE s AS SELECT Stat_Num FROM Stat"));
        c.Execute(QStringLiteral("DROP TABLE Stat"));
        c.Execute(QStringLiteral("ALTER TABLE s RENAME TO Stat"));
    }
    cmake({QStringLiteral("--build"), build, QStringLiteral("--target"), QStringLiteral("gamedata")});
    {
        Connection c;
        c.Open(data, dbsettings::DatabasePassword());
        EXPECT_EQ(c.Query(QStringLiteral("SELECT count(Stat_Name) FROM Stat")).rows.at(0).at(0).toInt(), stats);
    }

    // A file that holds the content is left as it is.
    const QByteArray built = Bytes(data);
    const QString quiet =
        cmake({QStringLiteral("--build"), build, QStringLiteral("--target"), QStringLiteral("gamedata")});
    EXPECT_TRUE(Bytes(data) == built);
    EXPECT_FALSE(quiet.contains(QStringLiteral("rows written"))) << quiet.toStdString();
}

TEST_F(BuildTest, AFailedRebuildLeavesTheFileAsItWas) {
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n"));
    contentbuild::BuildDataFile(content.path(), Out(), dbsettings::DatabasePassword());
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n\nStat_Num: x\nStat_Name: INT\n"));
    EXPECT_THROW(contentbuild::BuildDataFile(content.path(), Out(), dbsettings::DatabasePassword()), BMError);
    Connection c;
    c.Open(Out(), dbsettings::DatabasePassword());
    EXPECT_EQ(c.Query(QStringLiteral("SELECT Stat_Name FROM Stat")).rows.size(), 1u);
}

// What bmbuild says and leaves behind for content sources.
struct ToolRun {
    int exitCode = -1;
    QString said;  // standard error
};

ToolRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(BM_BINARY_DIR "/bmbuild"), args);
    EXPECT_TRUE(p.waitForFinished(kHangLimitMs));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// Content the game would refuse at its start, or on which it would go
// wrong, is refused by the build: the source file and the damaged cell's own
// line (in files whose records are not in key order too) and the check's
// words are told first, the tool fails, and the data file is left as it was
// (a file with a character stays byte for byte, a missing one stays
// missing), whether the sources changed or the build only looks for a file
// that lacks the content. The game's own check of the same content says the
// same sentence first.
TEST_F(BuildTest, ContentTheGameRefusesIsRefusedWithItsSourceLineAndTheFileIsLeftAsItWas) {
    CopyShippedContent();
    const QDir sources(content.path());
    // The shipped content builds; a character is added to the file.
    ToolRun built = RunTool({QStringLiteral("--content"), content.path(), QStringLiteral("--out"), Out()});
    ASSERT_EQ(built.exitCode, 0) << built.said.toStdString();
    {
        Connection c;
        c.Open(Out(), dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name) VALUES (1, 'Aldric')"));
    }
    const QByteArray good = Bytes(Out());

    struct Case {
        const char* name;
        const char* file;
        const char* from;  // the first line that holds this is changed
        const char* to;    // the bytes put in its place; its last line when they are more than one
        bool atLine;       // the fault is told at that line (else at the file)
        const char* says;
        bool byTheGame = true;    // the game's check says it too (else the build's own words)
        const char* after = nullptr;  // `from` is looked for after the first line that holds this
    };
    const Case cases[] = {
        {"a step of an action there is none of", "NPC_Step.txt", "Action: 3", "Action: 22", true,
         "In table NPC_Step, row 1 (Script_Num 10, Step 1), column Action holds 22, where the game knows only 1 to "
         "21."},
        {"a creature called up beyond the highest level", "NPC_Step.txt", "Level: 95", "Level: 101", true,
         "In table NPC_Step, row 133 (Script_Num 370, Step 2), column Level holds 101, where the game knows only 1 "
         "to 100."},
        {"a step making an item there is none of", "NPC_Step.txt", "Number: 100012", "Number: 4242424", true,
         "In table NPC_Step, row 2 (Script_Num 10, Step 2), column Number holds 4242424, which names no row of "
         "Item_Type (its Type_Num)."},
        {"a text where a number stands", "Dungeon.txt", "MAXROOMS: 16", "MAXROOMS: many", true,
         "column MAXROOMS needs a whole number, not 'many'", false},
        {"an empty name", "Dungeon.txt", "Name: The Village of Palmino", "Name:", true,
         "In table Dungeon, row 1 (Dungeon_Num 1), column Name is empty, where the game needs a text."},
        {"a room of a type no map has", "Rooms.txt", "Room_Type: 1", "Room_Type: 9", true,
         "In table Rooms, row 3 (Room_Num 103), column Room_Type holds 9, where the game knows only 1 to 5."},
        {"a guardian missing", "Monsters.txt", "Monster_Num: 999991", "Monster_Num: 999981", false,
         "Table Monsters lacks a row Monster_Num 999991, which the game needs as the guardian of dungeon 1."},
        // Item_Type's first record is 101, which comes second by its key after 0.
        {"a cell of the first item record, which is not the first by its key", "Item_Type.txt", "Cat_Num: 1",
         "Cat_Num: 77", true,
         "In table Item_Type, row 2 (Type_Num 101), column Cat_Num holds 77, which names no row of Item_Category "
         "(its Cat_Num)."},
        {"a cell of a monster record out of its key's order", "Monsters.txt", "HP: 7", "HP: 30000000", true,
         "In table Monsters, row 111 (Monster_Num 168), column HP holds 30000000, too large: a monster made at level "
         "100 would have 3000000000, beyond -2147483648 to 2147483647, the range the game keeps it in.",
         true, "Monster_Num: 168"},
        {"a category name holding the bar the category list is joined with", "Item_Category.txt", "Cat_Name: Weapon",
         "Cat_Name: Wea|pon", true,
         "In table Item_Category, row 2 (Cat_Num 1), column Cat_Name holds the text \"Wea|pon\", with a \"|\": the "
         "game lists these names with \"|\" between them, so a name holds none."},
        {"an item worth less than nothing", "Item_Type.txt", "Worth: 28", "Worth: -2147483648", true,
         "In table Item_Type, row 2 (Type_Num 101), column Worth holds -2147483648, where the game takes only 0 to "
         "1000000000 as an item's worth."},
        {"a step paying a million gold less", "NPC_Step.txt", "Number: 2500", "Number: -1000000", true,
         "In table NPC_Step, row 162 (Script_Num 500, Step 4), column Number holds -1000000, where the game takes "
         "only 0 to 1000000000 as the gold a step pays."},
        {"a step paying gold to the top of its field", "NPC_Step.txt", "Number: 10000", "Number: 2147483647", true,
         "In table NPC_Step, row 200 (Script_Num 600, Step 4), column Number holds 2147483647, where the game takes "
         "only 0 to 1000000000 as the gold a step pays."},
        {"a step paying experience to the top of its field", "NPC_Step.txt", "Number: 50000", "Number: 2147483647",
         true,
         "In table NPC_Step, row 163 (Script_Num 500, Step 5), column Number holds 2147483647, where the game takes "
         "only 0 to 1000000000 as the experience a step pays."},
        {"a coin paying beyond what one payment gives", "NPC_Step.txt", "Number: 10", "Number: 100000", true,
         "In table NPC_Step, row 125 (Script_Num 350, Step 2), column Number holds 100000, too large: an item of "
         "Type_Num 100058 (worth 200) with attribute 69 (worth 16505) as its prefix and its suffix, given to the row "
         "of Script_Num 350, would pay 3321000000 gold, where the game takes only 0 to 1000000000 as one payment."},
        {"the apothecary's first potion missing", "Item_Type.txt", "Type_Num: 100085", "Type_Num: 1000850", false,
         "Table Item_Type lacks a row Type_Num 100085, which the game needs as the apothecary's Potion of Light "
         "Healing."},
        {"the corpse missing", "Item_Type.txt", "Type_Num: 0", "Type_Num: 77777", false,
         "Table Item_Type lacks a row Type_Num 0, which the game needs as the corpse a slain character leaves."},
        {"the final chain's Crystal Dragon missing", "Monsters.txt", "Monster_Num: 100066", "Monster_Num: 1000660",
         false,
         "Table Monsters lacks a row Monster_Num 100066, which the game needs as a creature its code makes at level "
         "105."},
        {"a step starting a story event there is none of", "NPC_Step.txt", "Number: 81", "Number: 12", true,
         "In table NPC_Step, row 269 (Script_Num 850, Step 1), column Number holds 12, which is no story event the "
         "game has (11, 31, 81, 82, 91, 101 to 114, 999, 1000)."},
        {"a step setting a stage no row asks for", "NPC_Step.txt", "Number: 6", "Number: 7", true,
         "In table NPC_Step, row 333 (Script_Num 1070, Step 2), column Number holds 7, a stage no row of NPC_Script "
         "of its character (Monster_Num 100058) asks for (they ask for 0, 1, 2, 3, 4, 5, 6)."},
        {"a step given twice", "NPC_Step.txt", "Step: 2", "Step: 1", true,
         "In table NPC_Step, row 2 (Script_Num 10, Step 1), column Step holds 1, as row 1 of the table does for "
         "Script_Num 10: each step of a row is given once."},
        {"a boss there is none of", "NPC_Step.txt", "Number: 999995", "Number: 999998", true,
         "In table NPC_Step, row 189 (Script_Num 570, Step 3), column Number holds 999998, where the game knows only "
         "999995 to 999997."},
        // The build and the game know a column in any letters: the later
        // value would have won without a word.
        {"a column given twice in other letters", "Item_Type.txt", "Worth: 28", "Worth: 28\nworth: 5", true,
         "column worth given twice: line 15 gives it as Worth", false},
        // Only the names the item factory adds by (in its letters) reach an
        // item's bonuses: an effect on any other would do nothing.
        {"a stat name the game does not know", "Stat.txt", "13 DEX", "13 Dex", true,
         "In table Stat, row 13 (Stat_Num 13), column Stat_Name holds the text \"Dex\", which is no stat the game "
         "knows (STR, INT, WIS, CON, HP, MANA, DAMAGE, ATTACK, AC, HP_REGEN, MANA_REGEN, ATTACK_SPEED, DEX, NONE)."},
        // A source saved in the Windows code page: the byte would be read as
        // U+FFFD.
        {"a byte that is not UTF-8", "Monsters.txt", "Monster_Name: Moleman Guard", "Monster_Name: Moleman G\xFC" "ard",
         true, "byte 0xFC after 'Monster_Name: Moleman G' is not UTF-8 (save the file as UTF-8)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir bad(dir.path());
        for (const QString& f : sources.entryList({QStringLiteral("*.txt")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(sources.filePath(f), bad.filePath(f)));
        const QString file = bad.filePath(QString::fromLatin1(c.file));
        const qsizetype changed = ChangeLine(file, c.from, c.to, c.after);
        ASSERT_GT(changed, 0);
        const QString where = c.atLine ? QStringLiteral("%1:%2").arg(file).arg(changed) : file;
        const QString told = QStringLiteral("bmbuild: %1: %2").arg(where, QString::fromLatin1(c.says));

        Put(Out(), good);
        const QString missing = bad.filePath(QStringLiteral("none.tlm"));
        const ToolRun runs[] = {
            RunTool({QStringLiteral("--content"), bad.path(), QStringLiteral("--out"), Out()}),
            RunTool({QStringLiteral("--content"), bad.path(), QStringLiteral("--out"), missing}),
            RunTool({QStringLiteral("--content"), bad.path(), QStringLiteral("--out"), missing,
                     QStringLiteral("--when-lacking")}),
        };
        for (const ToolRun& run : runs) {
            EXPECT_EQ(run.exitCode, 1);
            // The fault first; what follows from it (the cells that name a
            // missing row) after it, every one a fault of its own.
            const QStringList said = run.said.trimmed().split(QLatin1Char('\n'));
            EXPECT_EQ(said.first(), told) << run.said.toStdString();
            for (const QString& line : said) EXPECT_TRUE(line.startsWith(QStringLiteral("bmbuild: "))) << line.toStdString();
        }
        EXPECT_TRUE(Bytes(Out()) == good);
        EXPECT_FALSE(QFileInfo::exists(missing));

        if (!c.byTheGame) continue;
        const QString unchecked = bad.filePath(QStringLiteral("unchecked.tlm"));
        contentbuild::BuildDataFile(bad.path(), unchecked, dbsettings::DatabasePassword());
        Connection game;
        game.Open(unchecked, dbsettings::DatabasePassword());
        const auto fault = contentcheck::FirstFault(game, contentcheck::GameNeeds(mdlMap::NeededContent()));
        ASSERT_TRUE(fault);
        EXPECT_EQ(contentcheck::Describe(*fault), QString::fromLatin1(c.says));
    }
}

// Every fault of the content is told in one run, the build's own words for
// a line it cannot read and a cell not of its type, the check's for the
// rest, each at its own line, a missing row at its file; the rows of a
// damaged cell are judged no further, so nothing follows from the damage
// itself, nor from a line that cannot be read (its record lacks the column
// it was to give, which is not told again). Sources that cannot all be read
// are refused though the data file holds the content already.
TEST_F(BuildTest, EveryFaultOfTheContentIsToldInOneRun) {
    const QString built = QDir(out.path()).filePath(QStringLiteral("built.tlm"));
    contentbuild::BuildDataFile(QStringLiteral(BM_SOURCE_DIR "/data"), built, dbsettings::DatabasePassword());
    const QByteArray good = Bytes(built);
    CopyShippedContent();
    const QDir dir(content.path());
    struct Damage {
        const char* file;
        const char* from;
        const char* to;
        const char* after = nullptr;  // `from` is looked for after the first line that holds this
    };
    const Damage damages[] = {
        // A line no column can be read from, in a record beside the others,
        // and a number and a name with a byte that is not UTF-8: each told as
        // that alone.
        {"Monsters.txt", "HP: 7", "HP 7", "Monster_Num: 168"},
        {"Monsters.txt", "Exp: 340", "Exp: 34\xB0", "Monster_Num: 168"},
        {"Stat.txt", "13 DEX", "13 D\xC9X"},
        {"Dungeon.txt", "MAXROOMS: 16", "MAXROOMS: many"},
        {"Item_Type.txt", "Worth: 28", "Worth: -5"},
        {"Item_Type.txt", "Type_Num: 100085", "Type_Num: 1000850"},
        {"Item_Category.txt", "Cat_Name: Weapon", "Cat_Name: Blades|Axes"},
        {"NPC_Step.txt", "Step: 2", "Step: 1"},
        // The only row of its character that asks for stage 1, which a step
        // of the character sets.
        {"NPC_Script.txt", "Act: 1", "Act: 7", "Script_Num: 380"},
    };
    QMap<QByteArray, qsizetype> lineOf;  // the line changed, by the bytes it now holds
    for (const Damage& d : damages) {
        const qsizetype changed = ChangeLine(dir.filePath(QString::fromLatin1(d.file)), d.from, d.to, d.after);
        ASSERT_GT(changed, 0);
        lineOf.insert(QByteArray(d.to), changed);
    }
    const auto at = [&](const char* file, const char* line) {
        return QStringLiteral("bmbuild: %1:%2: ")
            .arg(dir.filePath(QString::fromLatin1(file)))
            .arg(lineOf.value(QByteArray(line)));
    };
    const QStringList want = {
        at("Monsters.txt", "HP 7") + QStringLiteral("expected 'Column: value'"),
        at("Monsters.txt", "Exp: 34\xB0") + QStringLiteral("byte 0xB0 after 'Exp: 34' is not UTF-8 (save the file as UTF-8)"),
        at("Stat.txt", "13 D\xC9X") + QStringLiteral("byte 0xC9 after '13 D' is not UTF-8 (save the file as UTF-8)"),
        at("Dungeon.txt", "MAXROOMS: many") + QStringLiteral("column MAXROOMS needs a whole number, not 'many'"),
        at("Item_Type.txt", "Worth: -5") +
            QStringLiteral("In table Item_Type, row 2 (Type_Num 101), column Worth holds -5, where the game takes "
                           "only 0 to 1000000000 as an item's worth."),
        at("Item_Category.txt", "Cat_Name: Blades|Axes") +
            QStringLiteral("In table Item_Category, row 2 (Cat_Num 1), column Cat_Name holds the text "
                           "\"Blades|Axes\", with a \"|\": the game lists these names with \"|\" between them, so a "
                           "name holds none."),
        at("NPC_Script.txt", "Act: 7") +
            QStringLiteral("In table NPC_Script, row 38 (Script_Num 380), column Act holds 7, where the game knows "
                           "only 1 to 2."),
        QStringLiteral("bmbuild: %1: Table Item_Type lacks a row Type_Num 100085, which the game needs as the "
                       "apothecary's Potion of Light Healing.")
            .arg(dir.filePath(QStringLiteral("Item_Type.txt"))),
        at("NPC_Step.txt", "Step: 1") +
            QStringLiteral("In table NPC_Step, row 2 (Script_Num 10, Step 1), column Step holds 1, as row 1 of the "
                           "table does for Script_Num 10: each step of a row is given once."),
    };
    const ToolRun run = RunTool({QStringLiteral("--content"), content.path(), QStringLiteral("--out"), Out()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.said.trimmed().split(QLatin1Char('\n')), want);
    EXPECT_FALSE(QFileInfo::exists(Out()));
    const ToolRun lacking = RunTool({QStringLiteral("--content"), content.path(), QStringLiteral("--out"), built,
                                     QStringLiteral("--when-lacking")});
    EXPECT_EQ(lacking.exitCode, 1);
    EXPECT_EQ(lacking.said.trimmed().split(QLatin1Char('\n')), want);
    EXPECT_TRUE(Bytes(built) == good);
}

// A yes/no cell of the sources is read as the game reads one (True or
// False, or a number: 0 is False, any other True), besides the Yes and No
// the sources may write; what neither takes is refused.
TEST_F(BuildTest, AYesOrNoCellIsReadAsTheGameReadsOne) {
    struct Case {
        const char* text;
        std::optional<int> stored;  // none: refused
    };
    const Case cases[] = {
        {"True", -1}, {"false", 0}, {"1", -1}, {"0", 0}, {"-1", -1}, {"2", -1}, {"0.5", -1},
        {"Yes", -1},  {"no", 0},    {"perhaps", std::nullopt},      {"1x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        const auto items = ParseSource(QStringLiteral("Item_Type"),
                                 QStringLiteral("Type_Num: 1\nType_Name: Stick\nCat_Num: 0\nBase: 1\nWorth: 1\n"
                                                "Amount: 0\nEffect: 0\nPercent_Effect: 0\nUnique: %1\nLevel: 1\n"
                                                "Useable: False\nUse_Amount: 0\nUse_Charge: 0\nUse_Effect: 0\n"
                                                "Prefix: 1\nsuffix: 1\n")
                                     .arg(text),
                                 QStringLiteral("Item_Type.txt"));
        QFile::remove(Out());
        try {
            contentbuild::BuildDataFile({items}, Out(), dbsettings::DatabasePassword());
        } catch (const BMError& e) {
            EXPECT_FALSE(c.stored) << e.Description().toStdString();
            EXPECT_EQ(e.Description(),
                      QStringLiteral("Item_Type.txt:9: column Unique needs True or False, not '%1'").arg(text));
            // The game's reading refuses it too.
            EXPECT_THROW(conv::CBool(QVariant(text)), BMError);
            continue;
        }
        ASSERT_TRUE(c.stored);
        Connection file;
        file.Open(Out(), dbsettings::DatabasePassword());
        EXPECT_EQ(file.Query(QStringLiteral("SELECT [Unique] FROM Item_Type")).rows.at(0).at(0).toInt(), *c.stored);
        const bool sourceWord = text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 ||
                                text.compare(QStringLiteral("no"), Qt::CaseInsensitive) == 0;
        if (!sourceWord) {
            EXPECT_EQ(conv::CBool(QVariant(text)), *c.stored != 0);
        }
    }
}

// Every row the game's code makes, sells or looks up by number is one the
// check requires (model/contentrows.h, model/monsterlevels.h, the maps'
// own), the shipped content holds each, and content without them is refused
// with a fault for every one.
TEST(GameNeeds, EveryRowTheCodeAsksForByNumberIsRequiredShippedAndMissedWhenGone) {
    const contentcheck::Needs needs = contentcheck::GameNeeds(mdlMap::NeededContent());
    QSet<QString> needed;
    QStringList deletions;
    for (const contentcheck::NeededRow& n : needs.rows) {
        needed.insert(QStringLiteral("%1 %2 %3").arg(n.table, n.column).arg(n.value));
        deletions << QStringLiteral("DELETE FROM [%1] WHERE [%2] = %3").arg(n.table, n.column).arg(n.value);
    }
    QStringList asked;
    for (const contentrows::Needed& item : contentrows::kItemTypes)
        asked << QStringLiteral("Item_Type Type_Num %1").arg(item.number);
    for (const monsterlevels::Made& m : monsterlevels::kMade) asked << QStringLiteral("Monsters Monster_Num %1").arg(m.row);
    for (const QString& row : asked) EXPECT_TRUE(needed.contains(row)) << row.toStdString();

    FixtureDb shipped{FixtureDb::ShippedContent{}};
    {
        Connection c;
        c.Open(shipped.Path(), dbsettings::DatabasePassword());
        const auto faults = contentcheck::Faults(c, needs);
        EXPECT_TRUE(faults.empty()) << contentcheck::Describe(faults.front()).toStdString();
    }
    FixtureDb without(shipped.Path(), deletions);
    Connection c;
    c.Open(without.Path(), dbsettings::DatabasePassword());
    QSet<QString> missed;
    for (const contentcheck::Fault& f : contentcheck::Faults(c, needs))
        if (f.row == 0 && f.column.isEmpty()) missed.insert(f.table + QLatin1Char(' ') + f.key);
    for (const QString& row : needed) EXPECT_TRUE(missed.contains(row)) << row.toStdString();
}

}  // namespace
