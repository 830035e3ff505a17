// A data file made by an older build: its character tables lack a table, a
// few columns and an index of this build's. Opening it adds them in one step,
// or, when that step fails, leaves the file as it was.
#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "datastore/datafile.h"
#include "datastore/faultpoint.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "model/item.h"
#include "model/player.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

QMap<QString, QString> Content() {
    return {{QStringLiteral("Attribute"), QStringLiteral("Att_Num: 1\nAtt_Name: none\nAtt_Desc: none\nLevel: 0\nWorth: 0\n")},
            {QStringLiteral("Stat"), QStringLiteral("Stat_Num: 1\nStat_Name: AC\n")},
            {QStringLiteral("Item_Category"), QStringLiteral("Cat_Num: 1\nCat_Name: Weapon\n")},
            {QStringLiteral("Item_Type"),
             QStringLiteral("Type_Num: 10\nType_Name: Club\nCat_Num: 1\nBase: 4\nWorth: 5\nAmount: 0\nEffect: 0\n"
                            "Effect_Msg: ~\nPercent_Effect: 0\nUnique: False\nDesc: ~\nLevel: 1\nUseable: False\n"
                            "Use_Amount: 0\nUse_Charge: 0\nUse_Effect: 0\nUse_Msg: ~\nPrefix: 1\nsuffix: 1\n")}};
}

// The columns an older build did not have, and what the rows it left read
// once the columns are added.
struct Missing {
    const char* table;
    const char* column;
    QVariant value;
};
const Missing kMissing[] = {{"Player", "Hardcore", qlonglong(0)},
                            {"Item", "Equiped", qlonglong(0)},
                            {"player_settings", "Mantra5", QVariant()}};

QStringList Columns(Connection& c, const QString& table) {
    QStringList out;
    for (const auto& row : c.Query(QStringLiteral("PRAGMA table_info([%1])").arg(table)).rows)
        out << row[1].toString();
    return out;
}

// Everything the test compares of a file: the tables and indexes it holds,
// the columns of the character tables and every row of them.
QStringList Shape(const QString& path) {
    Connection c;
    c.Open(path, dbsettings::DatabasePassword());
    QStringList names = datafile::Names(c);
    names.sort();
    QStringList out = names;
    for (const TableDef& t : schema::Tables()) {
        if (!t.characterTable || !names.contains(t.name)) continue;
        out << t.name + QStringLiteral(": ") + Columns(c, t.name).join(QLatin1Char(','));
        for (const auto& row : c.Query(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(t.name)).rows) {
            QStringList values;
            for (const QVariant& v : row) values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << values.join(QLatin1Char('|'));
        }
    }
    return out;
}

class FileUpgradeTest : public ::testing::Test {
protected:
    FileUpgradeTest() : fixture(Content()) {
        clsBMDB& db = fixture.Open();
        auto p = std::make_shared<clsPlayer>();
        p->SetPlayerName(QStringLiteral("Aldric"));
        p->SetLevel(12);
        p->SetStren(14);
        p->Refresh_Stats();
        auto club = db.Item_Make(10, 1, 1);
        club->SetItemNum(db.Next_Item_Num());
        club->SetEquiped(-1);
        p->Add_Inventory_Item(club, true);
        num = db.Player_Update(p);
        db.Player_Settings_Save(num, -1, -1, -1, -1, -1, 1, 2, 3, 4, 5, 6, 7, 8, true, false);
        db.Player_Mantra_Settings_Save(num, 1, 2, 3, 4, 5);
        fixture.Close();
        MakeOlder();
    }
    ~FileUpgradeTest() override { SetFaultHook({}); }

    // Each table loses its column with its rows kept, as the older build
    // made it; the rebuilt table has lost its index too. The table of
    // waiting trades is not there at all.
    void MakeOlder() {
        Connection c;
        c.Open(fixture.Path(), dbsettings::DatabasePassword());
        Transaction tx(c);
        for (const Missing& m : kMissing) {
            TableDef older = *schema::Find(QString::fromLatin1(m.table));
            std::erase_if(older.columns, [&](const ColumnDef& d) { return d.name == QLatin1String(m.column); });
            QStringList kept;
            for (const ColumnDef& d : older.columns) kept << QLatin1Char('[') + d.name + QLatin1Char(']');
            c.Execute(QStringLiteral("ALTER TABLE [%1] RENAME TO [newer]").arg(older.name));
            c.Execute(schema::CreateSql(older));
            c.Execute(QStringLiteral("INSERT INTO [%1] (%2) SELECT %2 FROM [newer]")
                          .arg(older.name, kept.join(QStringLiteral(", "))));
            c.Execute(QStringLiteral("DROP TABLE [newer]"));
        }
        c.Execute(QStringLiteral("DROP TABLE pending_trades"));
        tx.Commit();
    }

    ScriptedBoxes boxes;
    FixtureDb fixture;
    Int32 num = 0;
};

TEST_F(FileUpgradeTest, AnOlderFileKeepsItsCharactersAndGainsWhatItLacks) {
    {
        Connection c;
        c.Open(fixture.Path(), dbsettings::DatabasePassword());
        for (const Missing& m : kMissing)
            ASSERT_FALSE(Columns(c, QString::fromLatin1(m.table)).contains(QLatin1String(m.column))) << m.column;
        ASSERT_FALSE(schema::UpgradeSql(c, datafile::Names(c)).isEmpty());
    }
    clsBMDB& db = fixture.Open();
    for (const Missing& m : kMissing) {
        const QueryResult r = db.Conn().Query(QStringLiteral("SELECT [%1] FROM [%2] WHERE Player_Num = ?")
                                                  .arg(QLatin1String(m.column), QLatin1String(m.table)),
                                              {num});
        ASSERT_EQ(r.rows.size(), 1u) << m.table;
        EXPECT_EQ(r.rows[0][0], m.value) << m.column;
    }
    EXPECT_TRUE(datafile::Names(db.Conn()).contains(QStringLiteral("ix_Item_Player_Num")));
    EXPECT_TRUE(schema::UpgradeSql(db.Conn(), datafile::Names(db.Conn())).isEmpty());

    EXPECT_EQ(db.Get_All_Players(), QStringLiteral("%1|Aldric|12|").arg(num));
    const auto p = db.Player_Get(num);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Hardcore(), 0);
    ASSERT_EQ(p->Inventory_Count(), 1);
    EXPECT_EQ(p->Get_All_Inventory_Item()[0]->TypeNum(), 10);
    EXPECT_EQ(p->Get_All_Inventory_Item()[0]->Equiped(), 0);
    const std::vector<Int32> settings = db.Player_Settings_Load(num);
    EXPECT_EQ(settings[10], 5);  // a colour the older file kept
    EXPECT_EQ(settings[19], 4);
    EXPECT_EQ(settings[20], -1);  // the mantra level it never had
    // The added column and table take the store's writes.
    p->SetHardcore(-1);
    EXPECT_EQ(db.Player_Update(p), num);
    EXPECT_EQ(db.Player_Get(num)->Hardcore(), -1);
    clsBMDB::WaitingTrade reclaim;
    reclaim.Kind = 34;
    reclaim.ListingID = 7;
    EXPECT_NE(db.Trade_Wait(p, reclaim, {}), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FileUpgradeTest, AnUpgradeThatFailsLeavesTheFileAsItWasUntilTheNextStart) {
    const QStringList before = Shape(fixture.Path());
    int steps = 0;
    SetFaultHook([&steps](const char* at) {
        if (std::string(at) == "PrepareFile.upgrade" && ++steps == 3)
            throw BMError(ErrNum::ProviderError, QStringLiteral("database or disk is full"), QString());
    });
    fixture.Open();
    SetFaultHook({});
    fixture.Close();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Shape(fixture.Path()), before);

    const auto p = fixture.Open().Player_Get(num);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Inventory_Count(), 1);
    EXPECT_NE(Shape(fixture.Path()), before);
    EXPECT_EQ(boxes.Count(), 0u);
}

}  // namespace
