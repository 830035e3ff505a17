#include "datastore/bmdb.h"

#include "datastore/bmdb_internal.h"
#include "datastore/contentcheck.h"
#include "datastore/datafile.h"
#include "datastore/faultpoint.h"
#include "datastore/schema.h"
#include "datastore/settings.h"
#include "model/msgbox.h"
#include "model/program.h"
#include "model/variantconv.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

clsBMDB* GameDB = nullptr;

void ResetDatastoreState() {
    GameDB = nullptr;
    SetFaultHook({});
}

clsBMDB::~clsBMDB() {
    for (Recordset* rs : {&rsPlayer, &rsItem, &rsItemType, &rsItemCategory, &rsAttribute, &rsEffects, &rsStat,
                          &rsMonsters})
        rs->Close();
    conn_.Close();
}

void clsBMDB::DBOpen() {
    if (dbPath_.isEmpty()) {
        MsgBox(QStringLiteral("Set database path before opening object."), box::Buttons::OkOnly, QStringLiteral("Load failure"));
        return;
    }
    try {
        conn_.Open(dbPath_, dbsettings::DatabasePassword());
        PrepareFile();
        // Every character's rows are in the character tables: only the rows
        // of the characters the game looks at are read, so the open costs
        // the same however many characters the file holds.
        rsItem.OpenKeyed(&conn_, QStringLiteral("SELECT * FROM Item ORDER BY Item_Num"), QStringLiteral("Item"),
                         QStringLiteral("Player_Num"));
        rsPlayer.OpenKeyed(&conn_, QStringLiteral("SELECT * FROM Player ORDER BY Player_Num"), QStringLiteral("Player"),
                           QStringLiteral("Player_Num"));
        rsItemType.Open(&conn_, QStringLiteral("SELECT * FROM [Item_Type]"), QStringLiteral("Item_Type"));
        rsItemCategory.Open(&conn_, QStringLiteral("SELECT * FROM [Item_Category]"), QStringLiteral("Item_Category"));
        rsAttribute.Open(&conn_, QStringLiteral("SELECT * FROM Attribute"), QStringLiteral("Attribute"));
        rsEffects.Open(&conn_, QStringLiteral("SELECT * FROM Effects"), QStringLiteral("Effects"));
        rsStat.Open(&conn_, QStringLiteral("SELECT * FROM Stat"), QStringLiteral("Stat"));
        rsMonsters.Open(&conn_,
                        QStringLiteral("SELECT Monsters.*, [Monster_Dungeon].[Dungeon_Num] FROM Monsters, [Monster_Dungeon] "
                                       "WHERE Monsters.[Monster_Num] = [Monster_Dungeon].[Monster_Num]"));
        rsDungeon.Open(&conn_, QStringLiteral("SELECT * FROM Dungeon"), QStringLiteral("Dungeon"));
        rsSpells.Open(&conn_, QStringLiteral("SELECT * FROM Spells ORDER BY [Spell_Num]"), QStringLiteral("Spells"));
        rsPlayerSpells.OpenKeyed(&conn_, QStringLiteral("SELECT * FROM [player_spells]"),
                                 QStringLiteral("player_spells"), QStringLiteral("Player_Num"));
        rsPlayerSettings.OpenKeyed(&conn_, QStringLiteral("SELECT * FROM [player_settings]"),
                                   QStringLiteral("player_settings"), QStringLiteral("Player_Num"));
        rsTradeItems.OpenKeyed(&conn_, QStringLiteral("SELECT * FROM [tradeitems]"), QStringLiteral("tradeitems"),
                               QStringLiteral("Player_Num"));
        npcScripts_ = conn_.Query(QStringLiteral("SELECT * FROM [NPC_Script] ORDER BY [Script_Num]"));
        npcSteps_ = conn_.Query(QStringLiteral("SELECT * FROM [NPC_Step] ORDER BY [Script_Num], [Step]"));
    } catch (const BMError& e) {
        ErrorBox(OpenFailure(e), ErrorText::NumberDescription);
        End_Program(1);
    }
}

BMError clsBMDB::OpenFailure(const BMError& e) const {
    // Where the cause is the file itself, the player is told what is wrong
    // with it and how to mend it; any other failure keeps its own words.
    if (!QFileInfo::exists(dbPath_)) return datafile::MissingError(dbPath_);
    if (datafile::IsDamageCode(conn_.FailureCode())) return datafile::UnreadableError(dbPath_);
    try {
        switch (datafile::Inspect(dbPath_, dbsettings::DatabasePassword())) {
        case datafile::State::Missing: return datafile::MissingError(dbPath_);
        case datafile::State::Unreadable: return datafile::UnreadableError(dbPath_);
        case datafile::State::NoContent: return datafile::NoContentError(dbPath_);
        case datafile::State::Usable: break;
        }
    } catch (const BMError&) {
    }
    return e;
}

void clsBMDB::ReportError(const BMError& e, const QString& lead) {
    ErrorBox(e, ErrorText::NumberDescription, lead);
}

void clsBMDB::ReportRefusal(const BMError& e) {
    if (!e.PlainWords().isEmpty()) ReportError(e);
}

namespace {
// A search from the first row within the filter; an error is shown, not raised.
template <typename Search>
bool FromFirst(Recordset& rs, Search search) {
    try {
        if (rs.RecordCount() <= 0) return false;
        rs.MoveFirst();
        return search();
    } catch (const BMError& e) {
        Show_Unexpected_Error(e);
        return false;
    }
}

bool Unfiltered(Recordset& rs) {
    try {
        rs.ClearFilter();
        return true;
    } catch (const BMError& e) {
        Show_Unexpected_Error(e);
        return false;
    }
}
}  // namespace

bool clsBMDB::Find_Record(Recordset& rs, const QString& criteria) {
    return FromFirst(rs, [&] { return rs.Find(criteria, 0); });
}

bool clsBMDB::Find_Record(Recordset& rs, const char* field, qlonglong key) {
    try {
        return rs.FindFirst(field, key);
    } catch (const BMError& e) {
        Show_Unexpected_Error(e);
        return false;
    }
}

void clsBMDB::PrepareFile() {
    // Nothing is written to a file before it is known to hold the game
    // content: an empty file, or one whose content tables are gone, is left
    // as it was for the content build to mend.
    const QStringList present = datafile::Names(conn_);
    if (!datafile::MissingContent(present).isEmpty()) throw datafile::NoContentError(dbPath_);
    if (datafile::CutShort(conn_, dbPath_)) throw datafile::UnreadableError(dbPath_);
    // A damaged cell is found here, once, rather than by whichever window
    // reads it first; the file is not changed, so the content build can mend it.
    if (contentNeeds_) {
        QStringList faults;
        for (const contentcheck::Fault& f : contentcheck::Faults(conn_, *contentNeeds_))
            faults << contentcheck::Describe(f);
        if (!faults.isEmpty()) throw datafile::DamagedContentError(dbPath_, faults);
    }
    const QStringList upgrade = schema::UpgradeSql(conn_, present);
    if (upgrade.isEmpty()) return;
    // A file made by an older build gets the character tables, columns and
    // indexes it lacks, in one step, once its pages are found sound; one that
    // cannot be written to is read without them.
    if (!datafile::Intact(conn_)) throw datafile::UnreadableError(dbPath_);
    try {
        Transaction tx(conn_);
        for (const QString& sql : upgrade) {
            conn_.Execute(sql);
            FaultPoint("PrepareFile.upgrade");
        }
        tx.Commit();
    } catch (const BMError&) {
    }
}

bool clsBMDB::Lookup(Recordset& rs, const QString& criteria) { return Unfiltered(rs) && Find_Record(rs, criteria); }

bool clsBMDB::Lookup(Recordset& rs, const char* field, qlonglong key) {
    return Unfiltered(rs) && Find_Record(rs, field, key);
}

// One more than the highest number the table holds in the column, 1 when it
// holds none. Asked of the file, where the column is the table's key, rather
// than found by reading every row of the record set: the set holds the same
// rows, and a new row must not take a number that any row holds. The record
// set is left unfiltered on its last row, as a walk through it would leave it.
static Int32 NextNumber(Connection& c, Recordset& rs, const QString& table, const QString& field) {
    rs.ClearFilter();
    // A keyed set is not moved: that would read every row it has not read.
    if (!rs.AwaitsKey() && rs.RecordCount() > 0) rs.MoveLast();
    // A fraction's next is past its whole part.
    const auto top = bmdb::HighestRowNumber(c, table, field);
    return top ? num::Add32(num::CLng(std::max(0.0, *top)), 1) : 1;
}

std::optional<double> bmdb::HighestRowNumber(Connection& c, const QString& table, const QString& column,
                                             std::optional<qlonglong> except) {
    QVariantList params;
    QString sql = QStringLiteral("SELECT [%1] FROM [%2] WHERE [%1] <= 2147483647").arg(column, table);
    if (except) {
        sql += QStringLiteral(" AND [%1] <> ?").arg(column);
        params << *except;
    }
    const QueryResult r = c.Query(sql + QStringLiteral(" ORDER BY [%1] DESC LIMIT 1").arg(column), params);
    if (r.rows.empty() || r.rows[0].isEmpty() || conv::IsNull(r.rows[0][0])) return std::nullopt;
    return std::floor(conv::ToDouble(r.rows[0][0]));
}

qint64 clsBMDB::RecordsetSearches() const {
    qint64 n = 0;
    for (const Recordset* rs : {&rsItem, &rsPlayer, &rsItemType, &rsItemCategory, &rsAttribute, &rsEffects, &rsStat,
                                &rsMonsters, &rsDungeon, &rsSpells, &rsPlayerSpells, &rsPlayerSettings, &rsTradeItems})
        n += rs->Searches();
    return n;
}

void clsBMDB::Resync(std::initializer_list<Recordset*> sets) {
    for (Recordset* rs : sets) {
        rs->CancelUpdate();
        rs->Requery();
    }
}

Int32 clsBMDB::Next_Player_Num() {
    return NextNumber(conn_, rsPlayer, QStringLiteral("Player"), QStringLiteral("Player_Num"));
}
Int32 clsBMDB::Next_Item_Num() { return NextNumber(conn_, rsItem, QStringLiteral("Item"), QStringLiteral("Item_Num")); }
