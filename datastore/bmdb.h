#pragma once
// The data store: the one object through which the game reads and writes its
// data file. It keeps thirteen tables open as in-memory record sets for the
// whole run; members leave their filter and current row behind for the next.
//
// The members are spread over several sources by topic: bmdb.cpp holds the
// connection, opening, release and the row search.
#include "datastore/connection.h"
#include "datastore/recordset.h"
#include "model/numeric.h"

#include <QString>

class clsBMDB {
public:
    clsBMDB() = default;
    ~clsBMDB();  // the release handler
    clsBMDB(const clsBMDB&) = delete;
    clsBMDB& operator=(const clsBMDB&) = delete;

    void SetDBPath(const QString& path) { dbPath_ = path; }
    QString DBPath() const { return dbPath_; }

    // Opens the connection and the thirteen record sets. An empty path shows
    // the "Load failure" box and opens nothing; any failure after that shows
    // "number - description" and ends the program.
    void DBOpen();
    bool IsOpen() const { return conn_.IsOpen(); }

    // True when a row within the record set's current filter meets the
    // criteria; the record set then stands on the first such row.
    bool Find_Record(Recordset& rs, const QString& criteria);

    // Numbers for new rows: one more than the last stored row, 1 when empty.
    Int32 Next_Player_Num();
    Int32 Next_Item_Num();

    Connection& Conn() { return conn_; }

    // The open record sets, in the order DBOpen opens them.
    Recordset rsItem;
    Recordset rsPlayer;
    Recordset rsItemType;
    Recordset rsItemCategory;
    Recordset rsAttribute;
    Recordset rsEffects;
    Recordset rsStat;
    Recordset rsMonsters;
    Recordset rsDungeon;
    Recordset rsSpells;
    Recordset rsPlayerSpells;
    Recordset rsPlayerSettings;
    Recordset rsTradeItems;

private:
    QString dbPath_;
    Connection conn_;
};

// The one data store of the running game (created by mdlMain::Main).
extern clsBMDB* GameDB;
