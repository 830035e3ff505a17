#include "datastore/connection.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "support/qt_print.h"
#include "tools/contentbuild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

class BuildTest : public ::testing::Test {
protected:
    void Write(const QString& name, const QString& text) {
        QFile f(QDir(content.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    QString Out() const { return QDir(out.path()).filePath(QStringLiteral("bmdat.tlm")); }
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

TEST_F(BuildTest, AFailedRebuildLeavesTheFileAsItWas) {
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n"));
    contentbuild::BuildDataFile(content.path(), Out(), dbsettings::DatabasePassword());
    Write(QStringLiteral("Stat.txt"), QStringLiteral("Stat_Num: 1\nStat_Name: STR\n\nStat_Num: x\nStat_Name: INT\n"));
    EXPECT_THROW(contentbuild::BuildDataFile(content.path(), Out(), dbsettings::DatabasePassword()), BMError);
    Connection c;
    c.Open(Out(), dbsettings::DatabasePassword());
    EXPECT_EQ(c.Query(QStringLiteral("SELECT Stat_Name FROM Stat")).rows.size(), 1u);
}

}  // namespace
