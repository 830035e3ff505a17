// A write the data file refuses because of the disk (full, failing) or of
// the file's permissions is told in plain words, once, and leaves the file
// as it was; any other failure keeps its number and description, joined by
// " - ".
#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "model/player.h"
#include "support/fixture_db.h"
#include "support/full_disk.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

namespace {

const QString kFull = QStringLiteral("The data file could not be written: the disk is full. Nothing was changed.");
const QString kFailing =
    QStringLiteral("The data file could not be written: the disk reported an error. Nothing was changed.");
const QString kReadOnly =
    QStringLiteral("The data file could not be written: the file or its folder is read-only. Nothing was changed.");

std::shared_ptr<clsPlayer> Hero() {
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerName(QStringLiteral("Aldric"));
    p->SetLevel(1);
    p->SetGold(10);
    return p;
}

TEST(RefusedWrite, EachCauseIsToldOnceInItsOwnWordsAndTheFileKeepsItsCharacter) {
    struct Case {
        const char* what;
        int code;         // what the disk answers each write (0: the disk takes them)
        int systemErrno;  // and what the system reports for it
        const char* sql;  // or what the file is told before the save
        QString box;
    };
    const Case cases[] = {
        {"a full disk", SQLITE_FULL, ENOSPC, nullptr, kFull},
        {"a full disk reported as a failed write", SQLITE_IOERR_WRITE, ENOSPC, nullptr, kFull},
        {"a quota used up", SQLITE_IOERR_WRITE, EDQUOT, nullptr, kFull},
        {"a failing disk", SQLITE_IOERR_WRITE, EIO, nullptr, kFailing},
        {"a file opened for reading only", 0, 0, "PRAGMA query_only = 1", kReadOnly},
        // Not the disk's doing: the number and the description, joined.
        {"a refusal of the file's own", 0, 0,
         "CREATE TRIGGER no_gold BEFORE UPDATE ON Player BEGIN SELECT RAISE(ABORT, 'no gold today'); END",
         QStringLiteral("-2147467259 - no gold today")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FullDisk disk;
        FixtureDb fx;
        clsBMDB& db = fx.Open();
        auto p = Hero();
        ASSERT_EQ(db.Player_Update(p), 1);
        p->SetPlayerNum(1);
        if (c.sql) db.Conn().Execute(QString::fromLatin1(c.sql));
        if (c.code) disk.Fill(QFileInfo(fx.Path()).absolutePath(), c.code, c.systemErrno);

        ScriptedBoxes boxes;
        p->SetGold(500);
        EXPECT_EQ(db.Player_Update(p), -1);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, c.box);
        if (c.code) {
            EXPECT_GT(disk.Refused(), 0);
        }

        disk.Free();
        db.Conn().Execute(QStringLiteral("PRAGMA query_only = 0"));
        db.Conn().Execute(QStringLiteral("DROP TRIGGER IF EXISTS no_gold"));
        const auto stored = db.Player_Get(1);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Gold(), 10);
        // The file takes the save once it can.
        EXPECT_EQ(db.Player_Update(p), 1);
        EXPECT_EQ(db.Player_Get(1)->Gold(), 500);
    }
}

// On a failing disk the engine rolls the open transaction back whole. What
// the transaction's own code runs after the failure must not be written on
// its own, and the connection must serve the next transaction as before.
TEST(RefusedWrite, NothingOfATransactionTheEngineRolledBackIsWrittenAfterIt) {
    QTemporaryDir dir;
    FullDisk disk;
    Connection c;
    c.OpenUnkeyed(dir.filePath(QStringLiteral("t.db")), true);
    c.Execute(QStringLiteral("CREATE TABLE a(x)"));
    c.Execute(QStringLiteral("CREATE TABLE b(x)"));
    c.Execute(QStringLiteral("INSERT INTO b VALUES (0)"));
    const auto count = [&c](const char* table) {
        return c.Query(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).rows[0][0].toInt();
    };
    {
        Transaction outer(c);
        Transaction tx(c);
        c.Execute(QStringLiteral("INSERT INTO a VALUES (1)"));
        disk.Fill(dir.path(), SQLITE_IOERR_WRITE, EIO);
        // b's page must go to the journal first: the disk refuses it.
        try {
            c.Execute(QStringLiteral("INSERT INTO b VALUES (2)"));
            ADD_FAILURE() << "the write went through";
        } catch (const BMError& e) {
            EXPECT_EQ(e.PlainWords(), kFailing);
        }
        disk.Free();
        // The transaction's code goes on: each step is refused, in the same words.
        try {
            c.Execute(QStringLiteral("INSERT INTO a VALUES (3)"));
            ADD_FAILURE() << "a write after the rollback went through";
        } catch (const BMError& e) {
            EXPECT_EQ(e.PlainWords(), kFailing);
        }
        EXPECT_THROW(tx.Commit(), BMError);
    }
    EXPECT_EQ(count("a"), 0);
    EXPECT_EQ(count("b"), 1);
    {
        Transaction tx(c);
        c.Execute(QStringLiteral("INSERT INTO a VALUES (4)"));
        tx.Commit();
    }
    EXPECT_EQ(count("a"), 1);
    // And a rollback of the next one still rolls back.
    {
        Transaction tx(c);
        c.Execute(QStringLiteral("INSERT INTO a VALUES (5)"));
    }
    EXPECT_EQ(count("a"), 1);
}

}  // namespace
