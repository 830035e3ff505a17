#include "datastore/bmdb.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "model/program.h"
#include "model/variantconv.h"
#include "support/datastore_peek.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

const QString kMonsters = QStringLiteral(R"(
Monster_Num: 5
Monster_Name: Cave Rat
Monster_Desc: A rat.
Aggro: 1
AC: 2
Attack: 3
Damage: 1
Amount: 0
Attack_Speed: 1
Exp: 10
Gold: 2
HP: 8
Effect: 0
Effect_Msg: ~
Percent_Effect: 0
Talk: ~
NPC: False
LootDrop: 10
lootpercent: 5

Monster_Num: 6
Monster_Name: Old Hermit
Monster_Desc: He mutters.
Aggro: 0
AC: 1
Attack: 1
Damage: 1
Amount: 0
Attack_Speed: 1
Exp: 1
Gold: 0
HP: 20
Effect: 0
Effect_Msg: ~
Percent_Effect: 0
Talk: Go away.
NPC: True
LootDrop: 0
lootpercent: 0
)");

const QString kMonsterDungeon = QStringLiteral("@columns Monster_Num Dungeon_Num\n5 1\n5 2\n5 3\n6 2\n");

const QString kSpells = QStringLiteral(R"(
Spell_Num: 1
Spell_Name: Spark
Amount: 5
Cost: 10
Delay: 1000
Desc: A small spark.
Difficulty: 1
Effect: 1
Effect_Msg: Sparks fly.

Spell_Num: 2
Spell_Name: Frost
Amount: 9
Cost: 20
Delay: 1500
Desc: Cold.
Difficulty: 5
Effect: 1
Effect_Msg: Frost bites.

Spell_Num: 3
Spell_Name: Flame
Amount: 15
Cost: 30
Delay: 2000
Desc: Hot.
Difficulty: 9
Effect: 1
Effect_Msg: Flames roar.
)");

class RecordSetTest : public ::testing::Test {
protected:
    RecordSetTest()
        : fixture({{QStringLiteral("Monsters"), kMonsters},
                   {QStringLiteral("Monster_Dungeon"), kMonsterDungeon},
                   {QStringLiteral("Spells"), kSpells}}) {}

    void AddPlayer(int num, const QString& name) {
        Recordset& rs = DataStorePeek(db()).rsPlayer;
        rs.AddNew();
        rs.SetValue(QStringLiteral("Player_Num"), num);
        rs.SetValue(QStringLiteral("Player_Name"), name);
        rs.SetValue(QStringLiteral("Hardcore"), true);
        rs.Update();
    }
    clsBMDB& db() {
        if (!opened) {
            fixture.Open();
            opened = true;
        }
        return fixture.Db();
    }

    ScriptedBoxes boxes;
    FixtureDb fixture;
    bool opened = false;
};

TEST_F(RecordSetTest, TheMonsterJoinHoldsOneRowPerDungeon) {
    Recordset& m = DataStorePeek(db()).rsMonsters;
    EXPECT_EQ(m.RecordCount(), 4);
    m.SetFilter(QStringLiteral("[Dungeon_num] = 2"));
    EXPECT_EQ(m.RecordCount(), 2);
    m.SetFilter(QStringLiteral("[Dungeon_Num] = 2 AND [NPC] = 0"));
    ASSERT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(conv::CStr(m.Value(QStringLiteral("Monster_Name"))), QStringLiteral("Cave Rat"));
    EXPECT_TRUE(conv::IsNull(m.Value(QStringLiteral("Talk"))));
    EXPECT_THROW(conv::CStr(m.Value(QStringLiteral("Talk"))), BMError);
    EXPECT_THROW(m.SetValue(QStringLiteral("HP"), 3), BMError);  // a join is read-only
}

TEST_F(RecordSetTest, FilterRecordsetFollowsItsStickyRules) {
    Recordset& s = DataStorePeek(db()).rsSpells;
    // A filter that matches nothing stays applied and answers false.
    EXPECT_FALSE(mdlPublic::Filter_Recordset(s, QStringLiteral("[Difficulty] < 0")));
    EXPECT_EQ(s.RecordCount(), 0);
    EXPECT_EQ(s.Filter(), QStringLiteral("[Difficulty] < 0"));
    // The empty pre-check: the new filter would match but is not applied.
    EXPECT_FALSE(mdlPublic::Filter_Recordset(s, QStringLiteral("[Difficulty] < 10")));
    EXPECT_EQ(s.Filter(), QStringLiteral("[Difficulty] < 0"));
    s.ClearFilter();
    // A usable filter lands on its first match.
    EXPECT_TRUE(mdlPublic::Filter_Recordset(s, QStringLiteral("[Difficulty] >= 5")));
    EXPECT_EQ(s.RecordCount(), 2);
    EXPECT_EQ(conv::CLng(s.Value(QStringLiteral("Spell_Num"))), 2);
    // An unusable filter is a silent false (3001); no box.
    for (const char* bad : {"Nonsense", "[Difficulty] ~ 3", "[Difficulty] = 1 OR"}) {
        EXPECT_FALSE(mdlPublic::Filter_Recordset(s, QString::fromUtf8(bad))) << bad;
    }
    // A column the record set lacks is an error for the caller, not a false.
    EXPECT_THROW(mdlPublic::Filter_Recordset(s, QStringLiteral("[NoSuchColumn] = 1")), BMError);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RecordSetTest, FindRecordSearchesOnlyInsideTheFilter) {
    Recordset& s = DataStorePeek(db()).rsSpells;
    s.SetFilter(QStringLiteral("[Difficulty] > 1"));
    EXPECT_TRUE(db().Find_Record(s, QStringLiteral("[Spell_Num] = 3")));
    EXPECT_EQ(conv::CStr(s.Value(QStringLiteral("Spell_Name"))), QStringLiteral("Flame"));
    // Spell 1 exists but the filter hides it.
    EXPECT_FALSE(db().Find_Record(s, QStringLiteral("[Spell_Num] = 1")));
    EXPECT_TRUE(s.IsEOF());
    // A filter that hides every row: false without a box.
    s.SetFilter(QStringLiteral("[Difficulty] > 100"));
    EXPECT_FALSE(db().Find_Record(s, QStringLiteral("[Spell_Num] = 3")));
    EXPECT_EQ(boxes.Count(), 0u);
    // A broken criterion is an "Unexpected Error" box with description, number and source.
    s.ClearFilter();
    EXPECT_FALSE(db().Find_Record(s, QStringLiteral("[Spell_Num] = 1 AND [Amount] = 5")));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Unexpected Error"));
    EXPECT_EQ(boxes.Last().icon(), box::Icon::Exclamation);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("3001")));
}

TEST_F(RecordSetTest, AddedRowsShowAtOnceButSqlChangesOnlyAfterRequery) {
    Recordset& p = DataStorePeek(db()).rsPlayer;
    AddPlayer(1, QStringLiteral("Aldric"));
    EXPECT_EQ(p.RecordCount(), 1);
    EXPECT_TRUE(conv::CBool(p.Value(QStringLiteral("Hardcore"))));
    EXPECT_EQ(p.Value(QStringLiteral("Hardcore")).toInt(), -1);

    db().Conn().Execute(QStringLiteral("INSERT INTO Player (Player_Num, Player_Name) VALUES (?, ?)"),
                        {2, QStringLiteral("Bryn'; DROP TABLE Player; --")});
    EXPECT_EQ(p.RecordCount(), 1);
    p.Requery();
    EXPECT_EQ(p.RecordCount(), 2);
    ASSERT_TRUE(db().Find_Record(p, QStringLiteral("Player_Num = 2")));
    EXPECT_EQ(conv::CStr(p.Value(QStringLiteral("Player_Name"))), QStringLiteral("Bryn'; DROP TABLE Player; --"));

    db().Conn().Execute(QStringLiteral("DELETE FROM Player WHERE Player_Num = ?"), {1});
    EXPECT_EQ(p.RecordCount(), 2);
    p.Requery();
    EXPECT_EQ(p.RecordCount(), 1);
}

TEST_F(RecordSetTest, UpdatesAndDeletesReachTheFile) {
    AddPlayer(1, QStringLiteral("Aldric"));
    AddPlayer(2, QStringLiteral("Bryn"));
    Recordset& p = DataStorePeek(db()).rsPlayer;
    ASSERT_TRUE(db().Find_Record(p, QStringLiteral("Player_Num = 1")));
    p.SetValue(QStringLiteral("Gold"), 250);
    p.Update();
    ASSERT_TRUE(db().Find_Record(p, QStringLiteral("Player_Num = 2")));
    p.SetValue(QStringLiteral("Gold"), 999);
    p.CancelUpdate();
    p.Delete();
    // The deleted row stays current until a move; MoveNext then goes past it.
    p.MoveFirst();
    EXPECT_EQ(p.RecordCount(), 1);

    fixture.Open();  // a new store reads the file afresh
    Recordset& again = DataStorePeek(fixture.Db()).rsPlayer;
    ASSERT_EQ(again.RecordCount(), 1);
    EXPECT_EQ(conv::CLng(again.Value(QStringLiteral("Gold"))), 250);
    opened = true;
}

TEST_F(RecordSetTest, PositionsAndBookmarksWalkTheFilteredRows) {
    Recordset& s = DataStorePeek(db()).rsSpells;
    s.MoveLast();
    EXPECT_EQ(s.AbsolutePosition(), 3);
    const auto mark = s.GetBookmark();
    s.SetAbsolutePosition(1);
    EXPECT_EQ(conv::CLng(s.Value(QStringLiteral("Spell_Num"))), 1);
    s.SetBookmark(mark);
    EXPECT_EQ(conv::CLng(s.Value(QStringLiteral("Spell_Num"))), 3);
    s.MoveNext();
    EXPECT_TRUE(s.IsEOF());
    EXPECT_THROW(s.Value(QStringLiteral("Spell_Num")), BMError);
    s.MoveFirst();
    s.MovePrevious();
    EXPECT_TRUE(s.IsBOF());
}

TEST_F(RecordSetTest, NewPlayerNumbersFollowTheHighestStoredRow) {
    for (int n : {1, 2, 3}) AddPlayer(n, QStringLiteral("P%1").arg(n));
    EXPECT_EQ(db().Next_Player_Num(), 4);
    Recordset& p = DataStorePeek(db()).rsPlayer;
    ASSERT_TRUE(db().Find_Record(p, QStringLiteral("Player_Num = 3")));
    p.Delete();
    p.MoveFirst();
    EXPECT_EQ(db().Next_Player_Num(), 3);  // the freed highest number is given again
    AddPlayer(3, QStringLiteral("P3b"));
    ASSERT_TRUE(db().Find_Record(p, QStringLiteral("Player_Num = 2")));
    p.Delete();
    p.MoveFirst();
    EXPECT_EQ(db().Next_Player_Num(), 4);
    DataStorePeek(db()).rsItem.SetFilter(QStringLiteral("Player_Num = 99"));
    EXPECT_EQ(db().Next_Item_Num(), 1);
}

TEST_F(RecordSetTest, ATransactionLeavesTheFileAsBeforeWhenItFails) {
    db();
    {
        Transaction tx(db().Conn());
        AddPlayer(1, QStringLiteral("Half"));
        // leaving the scope without Commit rolls back
    }
    fixture.Open();
    EXPECT_EQ(DataStorePeek(fixture.Db()).rsPlayer.RecordCount(), 0);
}

class DBOpenTest : public ::testing::Test {
protected:
    ScriptedBoxes boxes;
    int endedWith = -100;
    void SetUp() override {
        SetEndProgramHandler([this](int code) { endedWith = code; });
    }
};

TEST_F(DBOpenTest, AnEmptyPathShowsLoadFailureAndOpensNothing) {
    clsBMDB db;
    db.DBOpen();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Set database path before opening object."));
    EXPECT_EQ(boxes.Last().title, QStringLiteral("Load failure"));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(endedWith, -100);
}

TEST_F(DBOpenTest, AFileThatCannotBeOpenedIsToldInPlainWordsAndEnds) {
    FixtureDb good;
    FixtureDb noTable;
    {
        Connection c;
        c.Open(noTable.Path(), dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("DROP TABLE Spells"));
    }
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("garbage.tlm"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    const QString plain = dir.filePath(QStringLiteral("plain.tlm"));
    {
        Connection c;  // opened with another key: to the game it is unreadable
        c.Open(plain, QStringLiteral("another key"), true);
        c.Execute(QStringLiteral("CREATE TABLE Item (Item_Num INTEGER)"));
    }
    const QString paths[] = {dir.filePath(QStringLiteral("missing.tlm")), garbage, plain, noTable.Path()};
    for (const QString& path : paths) {
        boxes.Clear();
        endedWith = -100;
        clsBMDB db;
        db.SetDBPath(path);
        EXPECT_THROW(db.DBOpen(), ProgramEnded) << path.toStdString();
        EXPECT_EQ(endedWith, 1);
        ASSERT_EQ(boxes.Count(), 1u);
        // What is wrong with the file and how to mend it, with no error
        // number before it.
        EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("The game's data file ")))
            << boxes.Last().text.toStdString();
        EXPECT_EQ(boxes.Last().title, QStringLiteral("Brindlemoor"));
    }
    // The good file opens without a box.
    boxes.Clear();
    clsBMDB ok;
    ok.SetDBPath(good.Path());
    ok.DBOpen();
    EXPECT_TRUE(ok.IsOpen());
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace

namespace {

// The players a filter shows, in order.
QString Shown(Recordset& rs, const QString& filter) {
    rs.SetFilter(filter);
    QStringList nums;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) nums << QString::number(conv::CLng(rs.Value(QStringLiteral("Player_Num"))));
    rs.ClearFilter();
    return nums.join(QLatin1Char(','));
}

// A keyed search ("column = number") gives what a scan of every row gives,
// through every kind of change the record set sees: rows added, changed,
// deleted, numbers held as text, and rows read again from the file.
TEST_F(RecordSetTest, KeyedSearchesAgreeWithAScanThroughEveryChange) {
    for (int n = 1; n <= 5; ++n) AddPlayer(n, QStringLiteral("P%1").arg(n));
    Recordset& p = DataStorePeek(db()).rsPlayer;
    const int levels[] = {5, 3, 5, 0, 7};
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(db().Find_Record(p, QStringLiteral("Player_Num = %1").arg(n)));
        p.SetValue(QStringLiteral("Level"), levels[n - 1]);
        p.SetValue(QStringLiteral("player_desc"), n % 2 ? QStringLiteral(" 5 ") : QStringLiteral("five"));
        p.Update();
    }
    const auto agree = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int level : {0, 3, 5, 7, 9}) {
            const QString scan = Shown(p, QStringLiteral("[Level] >= %1 AND [Level] <= %1").arg(level));
            EXPECT_EQ(Shown(p, QStringLiteral("[Level] = %1").arg(level)), scan) << level;
            EXPECT_EQ(Shown(p, QStringLiteral("[Player_Num] > 0 AND [Level] = %1").arg(level)), scan) << level;
            p.MoveFirst();
            const bool found = p.Find(QStringLiteral("[Level] = %1").arg(level));
            EXPECT_EQ(found, !scan.isEmpty()) << level;
            if (found) {
                EXPECT_EQ(QString::number(conv::CLng(p.Value(QStringLiteral("Player_Num")))), scan.section(',', 0, 0));
            }
        }
        // Numbers held as text are found by their value; -0 is 0.
        EXPECT_EQ(Shown(p, QStringLiteral("[player_desc] = 5")),
                  Shown(p, QStringLiteral("[player_desc] >= 5 AND [player_desc] <= 5")));
        EXPECT_EQ(Shown(p, QStringLiteral("[Level] = -0")), Shown(p, QStringLiteral("[Level] = 0")));
    };
    agree("as added");

    ASSERT_TRUE(db().Find_Record(p, QStringLiteral("[Level] = 5")));
    p.SetValue(QStringLiteral("Level"), 3);
    p.Update();
    agree("a key changed in place");

    p.AddNew();
    p.SetValue(QStringLiteral("Player_Num"), 6);
    p.SetValue(QStringLiteral("Player_Name"), QStringLiteral("P6"));
    p.SetValue(QStringLiteral("Level"), 5);
    p.Update();
    agree("a row added");

    ASSERT_TRUE(db().Find_Record(p, QStringLiteral("[Level] = 7")));
    p.Delete();
    agree("a row deleted");
    p.MoveFirst();
    agree("the deleted row dropped");

    // A change in the file shows for the rows read again, and only for them.
    db().Conn().Execute(QStringLiteral("UPDATE Player SET Level = 9 WHERE Player_Num IN (2, 3)"));
    p.RefreshRows(QStringLiteral("Player_Num"), 2);
    agree("one row read again");
    EXPECT_EQ(Shown(p, QStringLiteral("[Level] = 9")), QStringLiteral("2"));
    EXPECT_EQ(Shown(p, QStringLiteral("[Player_Num] > 0")), QStringLiteral("1,2,3,4,6"));  // in its place
    p.Requery();
    EXPECT_EQ(Shown(p, QStringLiteral("[Level] = 9")), QStringLiteral("2,3"));
    agree("all read again");
}

}  // namespace

namespace {

// The item numbers a record set shows for a filter, in its order.
QList<int> ItemsShown(Recordset& rs, const QString& filter) {
    rs.SetFilter(filter);
    QList<int> nums;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) nums << conv::CLng(rs.Value(QStringLiteral("Item_Num")));
    rs.ClearFilter();
    return nums;
}

// Takes the character's lowest-numbered item row out of the file.
void RemoveFirstItemOf(Connection& c, int player) {
    c.Execute(QStringLiteral("DELETE FROM Item WHERE Item_Num = (SELECT min(Item_Num) FROM Item WHERE Player_Num = ?)"),
              {player});
}

QList<int> ItemsInFile(Connection& c, const QString& column, int key) {
    QList<int> nums;
    for (const auto& row :
         c.Query(QStringLiteral("SELECT Item_Num FROM Item WHERE [%1] = ? ORDER BY Item_Num").arg(column), {key}).rows)
        nums << row[0].toInt();
    return nums;
}

// A seeded random run of rows added, changed and deleted through the record
// set, and changed in the file and read again, with the keyed searches and
// filters (which follow the indexes kept up row by row) compared after every
// step with a scan of every row, and with the file.
TEST_F(RecordSetTest, IndexesKeptUpRowByRowAgreeWithAScanAndTheFile) {
    Recordset& rs = DataStorePeek(db()).rsItem;
    Connection& c = db().Conn();
    std::mt19937 gen(31);
    auto pick = [&gen](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
    int nextItem = 1;
    const auto add = [&](int player, int type) {
        rs.AddNew();
        rs.SetValue(QStringLiteral("Item_Num"), nextItem++);
        rs.SetValue(QStringLiteral("Player_Num"), player);
        rs.SetValue(QStringLiteral("Type_Num"), type);
        rs.Update();
    };
    for (int i = 0; i < 30; ++i) add(1 + pick(5), 1 + pick(3));
    rs.Requery();  // the rows as the file orders them, then the changes on top

    // A row in view at random, or none when the set is empty.
    const auto somewhere = [&]() {
        rs.ClearFilter();
        if (rs.RecordCount() == 0) return false;
        rs.SetAbsolutePosition(1 + pick(rs.RecordCount()));
        return true;
    };
    const auto agree = [&](int step) {
        SCOPED_TRACE(step);
        for (const char* column : {"Player_Num", "Type_Num"})
            for (int key = 0; key <= 6; ++key) {
                const QString col = QString::fromLatin1(column);
                const QList<int> scan =
                    ItemsShown(rs, QStringLiteral("[%1] >= %2 AND [%1] <= %2").arg(col).arg(key));
                ASSERT_EQ(ItemsShown(rs, QStringLiteral("[%1] = %2").arg(col).arg(key)), scan) << column << key;
                QList<int> sorted = scan;
                std::sort(sorted.begin(), sorted.end());
                ASSERT_EQ(sorted, ItemsInFile(c, col, key)) << column << key;
                // A keyed search from the first row stops on the first row the scan shows.
                rs.MoveFirst();
                const bool found = rs.Find(QStringLiteral("[%1] = %2").arg(col).arg(key));
                ASSERT_EQ(found, !scan.isEmpty());
                if (found) {
                    EXPECT_EQ(conv::CLng(rs.Value(QStringLiteral("Item_Num"))), scan.front());
                    // And from the row after it, on the second.
                    rs.MoveNext();
                    const bool again = rs.Find(QStringLiteral("[%1] = %2").arg(col).arg(key));
                    ASSERT_EQ(again, scan.size() > 1);
                    if (again) {
                        EXPECT_EQ(conv::CLng(rs.Value(QStringLiteral("Item_Num"))), scan[1]);
                    }
                }
            }
        rs.ClearFilter();
        EXPECT_EQ(rs.RecordCount(), c.Query(QStringLiteral("SELECT count(*) FROM Item")).rows[0][0].toInt());
    };
    agree(-1);
    for (int step = 0; step < 200; ++step) {
        switch (pick(7)) {
        case 0: add(pick(7), 1 + pick(3)); break;
        case 1:  // a key changed through the set
            if (somewhere()) {
                rs.SetValue(pick(2) ? QStringLiteral("Player_Num") : QStringLiteral("Type_Num"), pick(7));
                rs.Update();
            }
            break;
        case 2:  // a row deleted, then dropped by a move or left standing deleted
            if (somewhere()) {
                rs.Delete();
                if (pick(2)) rs.MoveNext();
            }
            break;
        case 3: {  // a row moved to another character in the file, both characters read again
            if (!somewhere()) break;
            const int item = conv::CLng(rs.Value(QStringLiteral("Item_Num")));
            const int from = conv::CLng(rs.Value(QStringLiteral("Player_Num")));
            const int to = pick(7);
            c.Execute(QStringLiteral("UPDATE Item SET Player_Num = ? WHERE Item_Num = ?"), {to, item});
            // Its new key's rows read again find it by its rowid and take it
            // from its old key; reading the old key's too changes nothing more.
            const int order = pick(3);
            for (int key : order == 0 ? QList<int>{to} : order == 1 ? QList<int>{to, from} : QList<int>{from, to})
                rs.RefreshRows(QStringLiteral("Player_Num"), key);
            break;
        }
        case 4: {  // rows written and removed in the file for one character, read again
            const int player = pick(7);
            for (int n = pick(4); n > 0; --n)
                c.Execute(QStringLiteral("INSERT INTO Item (Item_Num, Player_Num, Type_Num) VALUES (?, ?, ?)"),
                          {nextItem++, player, 1 + pick(3)});
            if (pick(2)) RemoveFirstItemOf(c, player);
            rs.RefreshRows(QStringLiteral("Player_Num"), player);
            break;
        }
        case 5:  // the same character's rows read again, unchanged
            rs.RefreshRows(QStringLiteral("Player_Num"), pick(7));
            break;
        case 6:
            if (pick(10) == 0) rs.Requery();
            break;
        }
        agree(step);
        if (HasFatalFailure()) return;
    }
}

}  // namespace

namespace {

// A record set of the item table read by character, as the store holds it.
struct KeyedItems {
    explicit KeyedItems(Connection& c) {
        rs.OpenKeyed(&c, QStringLiteral("SELECT * FROM Item ORDER BY Item_Num"), QStringLiteral("Item"),
                     QStringLiteral("Player_Num"));
    }
    // True while it has not read the whole table; it is left unfiltered.
    bool Partial() {
        rs.ClearFilter();
        return rs.AwaitsKey();
    }
    Recordset rs;
};

void SeedItems(Connection& c, const std::vector<std::pair<int, int>>& itemPlayer) {
    for (const auto& [item, player] : itemPlayer)
        c.Execute(QStringLiteral("INSERT INTO Item (Item_Num, Player_Num, Type_Num) VALUES (?, ?, 1)"), {item, player});
}

// What a keyed record set reads: a filter on its key, reading a key's rows
// again, a row added or changed, and Holds read only that key's rows; every
// other look at the rows reads the whole table, and then shows what a set
// read whole at once shows.
TEST_F(RecordSetTest, AKeyedSetReadsOneKeysRowsUnlessAskedForMore) {
    Connection& c = db().Conn();
    SeedItems(c, {{1, 7}, {2, 8}, {3, 7}, {4, 9}, {5, 8}});
    struct Case {
        const char* what;
        std::function<void(Recordset&)> act;
        bool whole;
    };
    const std::vector<Case> cases{
        {"a filter on the key", [](Recordset& rs) { rs.SetFilter(QStringLiteral("[Player_Num] = 7")); }, false},
        {"the key and another column",
         [](Recordset& rs) { rs.SetFilter(QStringLiteral("Type_Num = 1 AND Player_Num = 8")); }, false},
        {"a key's rows read again", [](Recordset& rs) { rs.RefreshRows(QStringLiteral("Player_Num"), 9); }, false},
        {"a row added",
         [](Recordset& rs) {
             rs.AddNew();
             rs.SetValue(QStringLiteral("Item_Num"), 6);
             rs.SetValue(QStringLiteral("Player_Num"), 9);
             rs.Update();
             EXPECT_EQ(conv::CLng(rs.Value(QStringLiteral("Item_Num"))), 6);
         },
         false},
        {"Holds", [](Recordset& rs) { EXPECT_FALSE(rs.Holds("Item_Num", 1)); }, false},
        {"the row search on the key",
         [](Recordset& rs) {
             EXPECT_TRUE(rs.FindFirst("[Player_Num]", 8));
             EXPECT_EQ(conv::CLng(rs.Value(QStringLiteral("Item_Num"))), 2);
         },
         false},
        {"the row search on a key no row holds", [](Recordset& rs) { EXPECT_FALSE(rs.FindFirst("Player_Num", 5)); },
         false},
        {"the row search on another column", [](Recordset& rs) { EXPECT_TRUE(rs.FindFirst("Item_Num", 4)); }, true},
        {"a count", [](Recordset& rs) { EXPECT_EQ(rs.RecordCount(), 5); }, true},
        // Before anything is read the set stands on the table's first row, as
        // a set read whole does.
        {"the first row", [](Recordset& rs) { EXPECT_EQ(conv::CLng(rs.Value(QStringLiteral("Item_Num"))), 1); }, true},
        {"a move", [](Recordset& rs) { rs.MoveLast(); }, true},
        {"a search", [](Recordset& rs) { EXPECT_TRUE(rs.Find(QStringLiteral("Item_Num = 4"))); }, true},
        {"a filter on another column", [](Recordset& rs) { rs.SetFilter(QStringLiteral("Type_Num = 1")); }, true},
        {"a filter on a range of keys", [](Recordset& rs) { rs.SetFilter(QStringLiteral("Player_Num > 7")); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Transaction tx(c);  // each case sees the seeded rows alone
        KeyedItems keyed(c);
        ASSERT_TRUE(keyed.Partial());
        k.act(keyed.rs);
        EXPECT_EQ(!keyed.Partial(), k.whole);
        // Whatever it read, each key shows the file's rows in the file's order.
        for (int player : {7, 8, 9})
            EXPECT_EQ(ItemsShown(keyed.rs, QStringLiteral("Player_Num = %1").arg(player)),
                      ItemsInFile(c, QStringLiteral("Player_Num"), player))
                << player;
        EXPECT_EQ(!keyed.Partial(), k.whole);
    }
}

// A seeded random run of the changes the store makes to a character's item
// rows (added, moved to another character, deleted through the set; written
// and removed in the file, then read again; everything read again after a
// rollback), with each key's rows compared with the file after every step,
// and the set never reading the whole table.
TEST_F(RecordSetTest, AKeyedSetFollowsTheFileKeyByKeyWithoutReadingItAll) {
    Connection& c = db().Conn();
    std::mt19937 gen(47);
    auto pick = [&gen](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
    int nextItem = 1;
    for (int i = 0; i < 30; ++i) SeedItems(c, {{nextItem++, pick(6)}});
    KeyedItems keyed(c);
    Recordset& rs = keyed.rs;
    // A row of a character at random, or none when it has none.
    const auto somewhere = [&](int player) {
        rs.SetFilter(QStringLiteral("Player_Num = %1").arg(player));
        if (rs.RecordCount() == 0) return false;
        rs.SetAbsolutePosition(1 + pick(rs.RecordCount()));
        return true;
    };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const int player = pick(6);
        switch (pick(6)) {
        case 0:
            rs.ClearFilter();
            rs.AddNew();
            rs.SetValue(QStringLiteral("Item_Num"), nextItem++);
            rs.SetValue(QStringLiteral("Player_Num"), player);
            rs.Update();
            break;
        case 1:
            if (somewhere(player)) {
                rs.SetValue(QStringLiteral("Player_Num"), pick(6));
                rs.Update();
            }
            break;
        case 2:
            if (somewhere(player)) {
                rs.Delete();
                if (pick(2)) rs.MoveNext();
            }
            break;
        case 3: {
            const int to = pick(6);
            c.Execute(QStringLiteral("UPDATE Item SET Player_Num = ? WHERE Item_Num = (SELECT max(Item_Num) FROM "
                                     "Item WHERE Player_Num = ?)"),
                      {to, player});
            for (int key : pick(2) ? QList<int>{to, player} : QList<int>{player, to})
                rs.RefreshRows(QStringLiteral("Player_Num"), key);
            break;
        }
        case 4:
            SeedItems(c, {{nextItem++, player}});
            if (pick(2)) RemoveFirstItemOf(c, player);
            rs.RefreshRows(QStringLiteral("Player_Num"), player);
            break;
        case 5:
            if (pick(8) == 0) rs.Requery();
            break;
        }
        for (int key = 0; key < 6; ++key) {
            QList<int> shown = ItemsShown(rs, QStringLiteral("[Player_Num] = %1").arg(key));
            std::sort(shown.begin(), shown.end());
            ASSERT_EQ(shown, ItemsInFile(c, QStringLiteral("Player_Num"), key)) << key;
            for (int item : shown) EXPECT_TRUE(rs.Holds("Item_Num", item));
        }
        ASSERT_TRUE(keyed.Partial());
    }
    // Read whole at last, it holds the file's rows.
    EXPECT_EQ(rs.RecordCount(), c.Query(QStringLiteral("SELECT count(*) FROM Item")).rows[0][0].toInt());
    EXPECT_FALSE(keyed.Partial());
}

}  // namespace

namespace {

// The shapes of the store's keyed record sets, each with the columns the
// steps below use: a row's own number (shown by the steps), the key the set
// is read by, and one other column.
struct TwinShape {
    const char* what;
    const char* columns;  // the table's columns
    const char* select;   // the record set's query, %1 the table
    const char* id;
    const char* key;
    const char* other;
};
// Items: ordered by their own number, read by character.
const TwinShape kItemShape{"items", nullptr, "SELECT * FROM %1 ORDER BY Item_Num", "Item_Num", "Player_Num",
                           "Type_Num"};
// Characters: ordered by their number, which is the key and the row's own.
const TwinShape kPlayerShape{"characters", "[Player_Num] INTEGER PRIMARY KEY, [Level] INTEGER, [Player_Name] TEXT",
                             "SELECT * FROM %1 ORDER BY Player_Num", "Player_Num", "Player_Num", "Level"};
// Known spells (and settings, trade items): no order but the file's, read
// by character.
const TwinShape kSpellShape{"known spells", "[Player_Num] INTEGER, [Spell_Num] INTEGER, [Level] INTEGER",
                            "SELECT * FROM [%1]", "Spell_Num", "Player_Num", "Level"};

// Two alike tables in one file, each under its own record set: one read
// whole at opening, one keyed by character. Whatever is asked of them in
// the same order, they answer alike and leave alike rows in the file.
struct TwinSets {
    TwinSets(Connection& conn, const TwinShape& s) : c(conn), shape(s) {
        for (const char* name : {"TwinPlain", "TwinKeyed"}) {
            if (shape.columns) {
                c.Execute(QStringLiteral("CREATE TABLE [%1] (%2)").arg(QLatin1String(name), QLatin1String(shape.columns)));
            } else {
                TableDef t = *schema::Find(QStringLiteral("Item"));
                t.name = QString::fromLatin1(name);
                c.Execute(schema::CreateSql(t));
            }
            if (qstrcmp(shape.key, shape.id) != 0)
                c.Execute(QStringLiteral("CREATE INDEX [ix_%1] ON [%1] (%2)").arg(QLatin1String(name), Key()));
        }
    }
    QString Id() const { return QString::fromLatin1(shape.id); }
    QString Key() const { return QString::fromLatin1(shape.key); }
    QString Other() const { return QString::fromLatin1(shape.other); }
    bool KeyIsId() const { return qstrcmp(shape.key, shape.id) == 0; }
    void Seed(const std::vector<std::array<int, 3>>& rows) {  // id, key, other
        for (const char* name : {"TwinPlain", "TwinKeyed"})
            for (const auto& [id, key, other] : rows) {
                if (KeyIsId())
                    c.Execute(QStringLiteral("INSERT INTO [%1] (%2, %3) VALUES (?, ?)").arg(QLatin1String(name), Id(), Other()),
                              {id, other});
                else
                    c.Execute(QStringLiteral("INSERT INTO [%1] (%2, %3, %4) VALUES (?, ?, ?)")
                                  .arg(QLatin1String(name), Id(), Key(), Other()),
                              {id, key, other});
            }
    }
    void Open() {
        const QString sql = QString::fromLatin1(shape.select);
        plain.Open(&c, sql.arg(QStringLiteral("TwinPlain")), QStringLiteral("TwinPlain"));
        keyed.OpenKeyed(&c, sql.arg(QStringLiteral("TwinKeyed")), QStringLiteral("TwinKeyed"), Key());
    }
    QString File(const char* table) const {
        QStringList rows;
        for (const auto& r : c.Query(QStringLiteral("SELECT rowid, %2, %3, %4 FROM [%1] ORDER BY rowid")
                                         .arg(QString::fromLatin1(table), Id(), Key(), Other()))
                                 .rows)
            rows << QStringLiteral("%1:%2/%3/%4").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt()).arg(r[3].toInt());
        return rows.join(QLatin1Char(' '));
    }
    Connection& c;
    const TwinShape& shape;
    Recordset plain, keyed;
};

// One step asked of a record set; its bookmarks so far beside it. The
// answer is what the step saw, or the number of the error it raised.
using TwinStep = std::function<QString(Recordset&, std::vector<Recordset::Bookmark>&)>;

QString Answer(Recordset& rs, std::vector<Recordset::Bookmark>& marks, const TwinStep& step) {
    try {
        return step(rs, marks);
    } catch (const BMError& e) {
        return QStringLiteral("error %1").arg(e.Number());
    }
}

QString Num(const QVariant& v) { return QString::number(conv::CLng(v)); }

// The steps by name, each with a number that picks its row, key or value.
TwinStep Step(const TwinSets& twin, const QString& name, int n) {
    const QString item = twin.Id(), key = twin.Key(), other = twin.Other();
    const QByteArray keyName = key.toLatin1(), idName = item.toLatin1();
    if (name == QLatin1String("count")) return [](Recordset& rs, auto&) { return QString::number(rs.RecordCount()); };
    if (name == QLatin1String("ends"))
        return [](Recordset& rs, auto&) { return QStringLiteral("%1%2").arg(int(rs.IsBOF())).arg(int(rs.IsEOF())); };
    if (name == QLatin1String("position"))
        return [](Recordset& rs, auto&) { return QString::number(rs.AbsolutePosition()); };
    if (name == QLatin1String("go")) return [n](Recordset& rs, auto&) { rs.SetAbsolutePosition(n); return QString(); };
    if (name == QLatin1String("first")) return [](Recordset& rs, auto&) { rs.MoveFirst(); return QString(); };
    if (name == QLatin1String("last")) return [](Recordset& rs, auto&) { rs.MoveLast(); return QString(); };
    if (name == QLatin1String("next")) return [](Recordset& rs, auto&) { rs.MoveNext(); return QString(); };
    if (name == QLatin1String("previous")) return [](Recordset& rs, auto&) { rs.MovePrevious(); return QString(); };
    if (name == QLatin1String("value")) return [item](Recordset& rs, auto&) { return Num(rs.Value(item)); };
    if (name == QLatin1String("type")) return [other](Recordset& rs, auto&) { return Num(rs.Value(other)); };
    if (name == QLatin1String("find type"))
        return [n, other](Recordset& rs, auto&) {
            return QString::number(rs.Find(QStringLiteral("%1 = %2").arg(other).arg(n)));
        };
    if (name == QLatin1String("find item"))
        return [n, idName](Recordset& rs, auto&) { return QString::number(rs.FindEqual(idName.constData(), n)); };
    // The store's row search, from the first row, on the key and on the row's own number.
    if (name == QLatin1String("search key"))
        return [n, keyName](Recordset& rs, auto&) { return QString::number(rs.FindFirst(keyName.constData(), n)); };
    if (name == QLatin1String("search item"))
        return [n, idName](Recordset& rs, auto&) { return QString::number(rs.FindFirst(idName.constData(), n)); };
    const auto filter = [](const QString& text) -> TwinStep {
        return [text](Recordset& rs, auto&) {
            rs.SetFilter(text);
            return QString();
        };
    };
    if (name == QLatin1String("filter key")) return filter(QStringLiteral("%1 = %2").arg(key).arg(n));
    if (name == QLatin1String("filter type")) return filter(QStringLiteral("[%1] = %2").arg(other).arg(n));
    if (name == QLatin1String("filter both"))
        return filter(QStringLiteral("%1 = %2 AND %3 = %4").arg(key).arg(n % 4).arg(other).arg(n % 3));
    if (name == QLatin1String("filter range")) return filter(QStringLiteral("%1 > %2").arg(key).arg(n));
    if (name == QLatin1String("filter procedure"))
        return [n, key](Recordset& rs, auto&) {
            const bool shows = mdlPublic::Filter_Recordset(rs, QStringLiteral("%1 = %2").arg(key).arg(n));
            return QStringLiteral("%1 %2").arg(shows).arg(rs.Filter());
        };
    if (name == QLatin1String("clear")) return [](Recordset& rs, auto&) { rs.ClearFilter(); return QString(); };
    if (name == QLatin1String("owner"))
        return [n, key](Recordset& rs, auto&) {
            rs.SetValue(key, n);
            return QString();
        };
    if (name == QLatin1String("retype"))
        return [n, other](Recordset& rs, auto&) {
            rs.SetValue(other, n);
            return QString();
        };
    if (name == QLatin1String("add"))
        return [n, item, key, other, keyIsId = twin.KeyIsId()](Recordset& rs, auto&) {
            rs.AddNew();
            rs.SetValue(item, n);
            if (!keyIsId) rs.SetValue(key, n % 4);
            rs.SetValue(other, n % 3);
            return QString();
        };
    if (name == QLatin1String("update")) return [](Recordset& rs, auto&) { return QString::number(rs.Update()); };
    if (name == QLatin1String("cancel")) return [](Recordset& rs, auto&) { rs.CancelUpdate(); return QString(); };
    if (name == QLatin1String("mode")) return [](Recordset& rs, auto&) { return QString::number(rs.Mode()); };
    if (name == QLatin1String("delete")) return [](Recordset& rs, auto&) { rs.Delete(); return QString(); };
    if (name == QLatin1String("mark"))
        return [](Recordset& rs, std::vector<Recordset::Bookmark>& marks) {
            marks.push_back(rs.GetBookmark());
            return QString::number(marks.size());
        };
    if (name == QLatin1String("back"))
        return [n](Recordset& rs, std::vector<Recordset::Bookmark>& marks) {
            if (marks.empty()) return QStringLiteral("no mark");
            rs.SetBookmark(marks[static_cast<std::size_t>(n) % marks.size()]);
            return QString();
        };
    if (name == QLatin1String("list"))
        return [item](Recordset& rs, auto&) {
            QStringList shown;
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) shown << Num(rs.Value(item));
            return shown.join(QLatin1Char(','));
        };
    if (name == QLatin1String("refresh"))
        return [n, key](Recordset& rs, auto&) {
            rs.RefreshRows(key, n);
            return QString();
        };
    if (name == QLatin1String("requery")) return [](Recordset& rs, auto&) { rs.Requery(); return QString(); };
    ADD_FAILURE() << "no step " << name.toStdString();
    return {};
}

// A script of steps given to both sets: every answer and the file after
// every step must agree.
class KeyedTwinTest : public RecordSetTest {
protected:
    void Run(TwinSets& twin, const std::vector<std::pair<QString, int>>& script) {
        std::vector<Recordset::Bookmark> plainMarks, keyedMarks;
        for (std::size_t i = 0; i < script.size(); ++i) {
            const auto& [name, n] = script[i];
            SCOPED_TRACE(QStringLiteral("step %1: %2 %3").arg(i).arg(name).arg(n).toStdString());
            const TwinStep step = Step(twin, name, n);
            const QString plain = Answer(twin.plain, plainMarks, step);
            const QString keyed = Answer(twin.keyed, keyedMarks, step);
            ASSERT_EQ(keyed, plain);
            ASSERT_EQ(twin.File("TwinKeyed"), twin.File("TwinPlain"));
            ++steps;
        }
    }
    int steps = 0;
};

// The answers a keyed set gave wrongly when it read more rows, and the
// store's row search on a set that has read no row: each script starts on
// freshly opened sets over rows 1 to 6 of characters 7 and 8.
TEST_F(KeyedTwinTest, ReadingMoreRowsKeepsTheRowTheEditAndTheBookmarks) {
    const std::vector<std::pair<const char*, std::vector<std::pair<QString, int>>>> scripts{
        {"a row added, counted and cancelled is not stored",
         {{"add", 9}, {"count", 0}, {"cancel", 0}, {"mode", 0}, {"count", 0}, {"list", 0}}},
        {"an edit counted stays open",
         {{"filter key", 7}, {"retype", 5}, {"clear", 0}, {"retype", 4}, {"position", 0}, {"ends", 0}, {"mode", 0},
          {"cancel", 0}, {"type", 0}, {"list", 0}}},
        {"a bookmark holds across a count",
         {{"filter key", 8}, {"last", 0}, {"mark", 0}, {"clear", 0}, {"count", 0}, {"back", 0}, {"value", 0}}},
        {"the current row holds across a search on another column",
         {{"filter key", 7}, {"next", 0}, {"clear", 0}, {"filter key", 8}, {"next", 0}, {"mark", 0}, {"clear", 0},
          {"back", 0}, {"find type", 2}, {"value", 0}, {"back", 0}, {"value", 0}}},
        {"a row added before its key is read",
         {{"add", 9}, {"update", 0}, {"value", 0}, {"mark", 0}, {"filter key", 1}, {"list", 0}, {"clear", 0},
          {"back", 0}, {"value", 0}, {"ends", 0}, {"list", 0}}},
        {"the first row before any is read",
         {{"value", 0}, {"mark", 0}, {"last", 0}, {"back", 0}, {"value", 0}}},
        {"the first row edited before any is read",
         {{"owner", 3}, {"count", 0}, {"update", 0}, {"filter key", 3}, {"list", 0}}},
        {"a row whose owner changed keeps the table's order",
         {{"filter key", 8}, {"filter key", 7}, {"filter key", 8}, {"last", 0}, {"owner", 7}, {"update", 0},
          {"filter key", 7}, {"list", 0}, {"filter key", 8}, {"list", 0}, {"clear", 0}, {"list", 0}}},
        {"a key read again keeps the table's order",
         {{"filter key", 8}, {"filter key", 7}, {"refresh", 8}, {"clear", 0}, {"list", 0}, {"refresh", 7},
          {"list", 0}}},
        {"a deleted row counted",
         {{"filter key", 7}, {"delete", 0}, {"clear", 0}, {"count", 0}, {"ends", 0}, {"next", 0}, {"value", 0},
          {"list", 0}}},
        {"a filter procedure over a key, then a count",
         {{"filter procedure", 8}, {"next", 0}, {"mark", 0}, {"filter procedure", 5}, {"filter procedure", 7},
          {"clear", 0}, {"back", 0}, {"value", 0}}},
        {"a key found stands on its first row through a count and a move",
         {{"search key", 8}, {"value", 0}, {"mark", 0}, {"count", 0}, {"position", 0}, {"next", 0}, {"value", 0},
          {"back", 0}, {"value", 0}}},
        {"a key not found leaves the set at its end",
         {{"search key", 5}, {"ends", 0}, {"position", 0}, {"next", 0}, {"previous", 0}, {"value", 0}}},
        {"a key not found, then moved from its end",
         {{"search key", 6}, {"previous", 0}, {"value", 0}, {"search key", 7}, {"next", 0}, {"value", 0}}},
        {"an edit open when a key is searched is written",
         {{"add", 9}, {"search key", 7}, {"mode", 0}, {"value", 0}, {"list", 0}}},
        {"a key searched after its row was deleted",
         {{"search key", 8}, {"delete", 0}, {"search key", 8}, {"value", 0}, {"count", 0}, {"list", 0}}},
        {"a key searched after an owner changed",
         {{"filter key", 7}, {"owner", 8}, {"update", 0}, {"clear", 0}, {"search key", 8}, {"value", 0},
          {"search key", 7}, {"value", 0}, {"list", 0}}},
        {"a row's own number searched",
         {{"search item", 4}, {"value", 0}, {"search item", 40}, {"ends", 0}, {"count", 0}}},
    };
    for (const TwinShape* shape : {&kItemShape, &kSpellShape, &kPlayerShape})
        for (const auto& [what, script] : scripts) {
            SCOPED_TRACE(std::string(shape->what) + ": " + what);
            Transaction tx(db().Conn());  // each script sees the seeded rows alone
            TwinSets twin(db().Conn(), *shape);
            twin.Seed({{1, 7, 1}, {2, 8, 2}, {3, 7, 2}, {4, 8, 1}, {5, 7, 1}, {6, 8, 2}});
            twin.Open();
            Run(twin, script);
        }
}

// A set that shows no row is left as it is by the filter procedure and the
// row search, keyed or not: a later call finds the rows that came since.
TEST_F(KeyedTwinTest, TheFilterProcedureChangesNothingOnASetThatShowsNoRow) {
    for (const TwinShape* shape : {&kItemShape, &kSpellShape, &kPlayerShape}) {
        SCOPED_TRACE(shape->what);
        Transaction tx(db().Conn());
        TwinSets twin(db().Conn(), *shape);
        twin.Open();
        Run(twin, {{"filter procedure", 7}, {"ends", 0}, {"clear", 0}, {"search key", 7}, {"ends", 0}});
        twin.Seed({{1, 8, 1}, {2, 8, 2}});
        Run(twin, {{"refresh", 8}, {"filter procedure", 8}, {"list", 0}, {"clear", 0}, {"search key", 8},
                   {"value", 0}});
    }
}

// A seeded random run of every step on twin sets, read again now and then.
TEST_F(KeyedTwinTest, AKeyedSetAnswersAsASetReadWholeThroughAnyScript) {
    static const char* const kSteps[] = {
        "count", "ends", "position", "go", "first", "last", "next", "previous", "value", "type", "find type",
        "find item", "search key", "search key", "search item", "filter key", "filter key", "filter key",
        "filter type", "filter both", "filter range", "filter procedure", "clear", "clear", "owner", "retype",
        "add", "update", "update", "cancel", "mode", "delete", "mark", "back", "back", "list", "refresh",
        "requery"};
    for (const TwinShape* shape : {&kItemShape, &kSpellShape, &kPlayerShape}) {
        SCOPED_TRACE(shape->what);
        std::mt19937 gen(35);
        auto pick = [&gen](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
        Transaction tx(db().Conn());
        TwinSets twin(db().Conn(), *shape);
        std::vector<std::array<int, 3>> seed;
        for (int item = 1; item <= 24; ++item) seed.push_back({item, pick(4), pick(3)});
        twin.Seed(seed);
        twin.Open();
        int nextItem = 25;
        std::vector<std::pair<QString, int>> script;
        for (int i = 0; i < 1500; ++i) {
            const QString name = QString::fromLatin1(kSteps[pick(static_cast<int>(std::size(kSteps)))]);
            // Requeries are rare: most of the run the keyed set reads as it goes.
            if (name == QLatin1String("requery") && pick(4) != 0) continue;
            const int n = name == QLatin1String("add") ? nextItem++ : name == QLatin1String("go") ? pick(26) : pick(4);
            script.emplace_back(name, n);
        }
        steps = 0;
        Run(twin, script);
        EXPECT_GT(steps, 1000);
    }
}

}  // namespace
