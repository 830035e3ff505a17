// The store's format: the tables this server keeps, and the steps that bring
// a store of an earlier server to them, one format at a time. The format is
// the file's user_version; a store from before it was kept there (0) is
// told by its columns, once, as it opens.
#include "server/storeformat.h"

#include "protocol/transfer.h"
#include "server/store_internal.h"
#include "server/transferstates.h"

#include <QSet>

namespace server::storeformat {

using namespace storerows;

namespace {
const char* const kSchema[] = {
    "CREATE TABLE users("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, hash TEXT NOT NULL,"
    " real_name TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', age TEXT NOT NULL DEFAULT '',"
    " bio TEXT NOT NULL DEFAULT '', public INTEGER NOT NULL DEFAULT 0, last_login TEXT NOT NULL DEFAULT '')",
    // AUTOINCREMENT: an online id is never given out twice, so a removed
    // character's id can never name another user's character.
    "CREATE TABLE characters("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),"
    " name TEXT NOT NULL, level INTEGER NOT NULL, exp INTEGER NOT NULL, hardcore INTEGER NOT NULL,"
    " record TEXT NOT NULL, updated TEXT NOT NULL)",
    "CREATE INDEX characters_user ON characters(user_id)",
    "CREATE INDEX characters_rank ON characters(hardcore, level DESC, exp DESC, id)",
    "CREATE TABLE listings("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, seller_id INTEGER NOT NULL,"
    " type_num INTEGER NOT NULL, prefix_num INTEGER NOT NULL, suffix_num INTEGER NOT NULL,"
    " use_charge INTEGER NOT NULL, price INTEGER NOT NULL, cat_num INTEGER NOT NULL,"
    " notes TEXT NOT NULL, posted TEXT NOT NULL, state INTEGER NOT NULL DEFAULT 0,"
    " sold TEXT NOT NULL DEFAULT '', buyer_id INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX listings_seller ON listings(seller_id, state)",
    "CREATE INDEX listings_page ON listings(state, cat_num, id)",
    "CREATE TABLE messages("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),"
    " text TEXT NOT NULL, stored TEXT NOT NULL)",
    "CREATE INDEX messages_user ON messages(user_id, id)",
};

// Every transfer ever stored, kept after it went. AUTOINCREMENT: a number is
// never given out twice. record: while it has not gone (NULL once settled).
// stage: transfers::Stage. settled_to: the hand-out it went to; NULL while
// it waits, and for one an earlier server let go without noting to whom.
// earlier: stored by a server before hand-outs were noted and never handed
// out by this one, so that a token of that server's form may name it.
// legacy_kept_through, legacy_withdrawn_through: an earlier format removed
// the rows of a settled transfer's other kept hand-outs and of withdrawn
// ones; a kept hand-out of the transfer up to these numbers that has no row
// was lost, or withdrawn (0: none was removed).
const char* const kTransfers =
    "CREATE TABLE transfers("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),"
    " digest TEXT NOT NULL, stored TEXT NOT NULL, record TEXT, stage INTEGER NOT NULL,"
    " settled_to INTEGER, earlier INTEGER NOT NULL DEFAULT 0,"
    " legacy_kept_through INTEGER NOT NULL DEFAULT 0, legacy_withdrawn_through INTEGER NOT NULL DEFAULT 0)";
// Each hand-out of a transfer (Store::HandOut its kind, transfers::
// HandOutStage its stage), kept for good but for a plain one that did not
// arrive. AUTOINCREMENT: a token is never given out twice. handed_at: when it
// went, in seconds since 1970 (UTC), which its age goes by; 0 when not known.
const char* const kHandOuts =
    "CREATE TABLE transfer_handouts("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, transfer_id INTEGER NOT NULL REFERENCES transfers(id),"
    " user_id INTEGER NOT NULL REFERENCES users(id), kind INTEGER NOT NULL, stage INTEGER NOT NULL,"
    " handed TEXT NOT NULL, handed_at INTEGER NOT NULL DEFAULT 0)";
const char* const kTransferIndexes[] = {
    // One transfer waits per user.
    "CREATE UNIQUE INDEX transfers_waiting ON transfers(user_id) WHERE stage <> 4",
    "CREATE INDEX transfers_user ON transfers(user_id, digest)",
    "CREATE INDEX transfer_handouts_transfer ON transfer_handouts(transfer_id, stage)",
};
static_assert(static_cast<int>(transfers::Stage::Settled) == 4);

bool HasTable(Connection& c, const QString& table) {
    return Count(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}) > 0;
}

bool HasColumn(Connection& c, const QString& table, const QString& column) {
    for (const auto& r : c.Query(QStringLiteral("PRAGMA table_info(%1)").arg(table)).rows)
        if (r[1].toString() == column) return true;
    return false;
}

qint64 Sequence(Connection& c, const QString& table) {
    const QueryResult q = c.Query(QStringLiteral("SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = ?"), {table});
    return q.rows[0][0].toLongLong();
}

// A numbered table made anew goes on from where the one it replaces left
// off, whatever ids its rows brought.
void ContinueSequence(Connection& c, const QString& table, qint64 from) {
    const qint64 seq = qMax(from, Sequence(c, table));
    c.Execute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
    c.Execute(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES(?, ?)"), {table, seq});
}

constexpr int kKept = 0;  // Store::HandOut::Kept
constexpr int kPlain = 1;
constexpr int kHeldAtOnce = 4;  // what the fourth format bounded a waiting transfer's kept hand-outs to

// 1 -> 2: transfers are numbered and their digests kept.
void NumberTransfers(Connection& c) {
    c.Execute(QStringLiteral("ALTER TABLE transfers ADD COLUMN log_id INTEGER NOT NULL DEFAULT 0"));
    c.Execute(QStringLiteral("CREATE TABLE transfer_log(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " user_id INTEGER NOT NULL REFERENCES users(id), digest TEXT NOT NULL, stored TEXT NOT NULL)"));
    for (const auto& r : c.Query(QStringLiteral("SELECT user_id, record, stored FROM transfers WHERE log_id = 0")).rows) {
        c.Execute(QStringLiteral("INSERT INTO transfer_log(user_id, digest, stored) VALUES(?,?,?)"),
                  {r[0], transfer::Digest(SplitRecord(r[1].toString())), r[2]});
        c.Execute(QStringLiteral("UPDATE transfers SET log_id = ? WHERE user_id = ?"), {c.LastInsertRowId(), r[0]});
    }
}

// 2 -> 3: hand-outs are noted, and where a released transfer went.
void NoteHandOuts(Connection& c) {
    c.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN released_by INTEGER"));
    c.Execute(QStringLiteral("CREATE TABLE transfer_handouts(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                             " transfer_id INTEGER NOT NULL, user_id INTEGER NOT NULL, kind INTEGER NOT NULL,"
                             " handed TEXT NOT NULL, undelivered INTEGER NOT NULL DEFAULT 0)"));
}

// 3 -> 4: which transfers were stored by a server that notes its hand-outs
// (none before) and each one's newest kept hand-out; hand-outs' ages, read
// from their dates (which have the minute); a waiting transfer's kept
// hand-outs past the newest few withdrawn. A plain hand-out that server
// found undelivered has no token and goes.
void BoundHandOuts(Connection& c) {
    c.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN noted INTEGER NOT NULL DEFAULT 0"));
    c.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN last_handout INTEGER NOT NULL DEFAULT 0"));
    c.Execute(QStringLiteral("UPDATE transfer_log SET last_handout = coalesce((SELECT max(id) FROM transfer_handouts"
                             " WHERE transfer_id = transfer_log.id AND kind = %1), 0)")
                  .arg(kKept));
    c.Execute(QStringLiteral("ALTER TABLE transfer_handouts ADD COLUMN handed_at INTEGER NOT NULL DEFAULT 0"));
    c.Execute(QStringLiteral("UPDATE transfer_handouts SET handed_at ="
                             " coalesce(CAST(strftime('%s', substr(handed, 1, 16)) AS INTEGER), 0)"));
    c.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN withdrawn_through INTEGER NOT NULL DEFAULT 0"));
    c.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE undelivered <> 0"));
    c.Execute(QStringLiteral("UPDATE transfer_log SET withdrawn_through = coalesce((SELECT max(id) FROM"
                             " (SELECT id FROM transfer_handouts WHERE transfer_id = transfer_log.id AND kind = %1"
                             " ORDER BY id DESC LIMIT -1 OFFSET %2)), 0)"
                             " WHERE released_by IS NULL")
                  .arg(kKept)
                  .arg(kHeldAtOnce));
}

// 4 -> 5: a transfer's stage, and each hand-out's, in one row each. A plain
// hand-out still on its way comes over as such; the opening then settles it
// as every opening does.
void StagesInOneTable(Connection& c) {
    const qint64 transfersFrom = Sequence(c, QStringLiteral("transfer_log"));
    const qint64 handOutsFrom = Sequence(c, QStringLiteral("transfer_handouts"));
    c.Execute(QStringLiteral("ALTER TABLE transfers RENAME TO earlier_waiting"));
    c.Execute(QStringLiteral("ALTER TABLE transfer_log RENAME TO earlier_transfers"));
    c.Execute(QStringLiteral("ALTER TABLE transfer_handouts RENAME TO earlier_handouts"));
    c.Execute(QString::fromLatin1(kTransfers));
    c.Execute(QString::fromLatin1(kHandOuts));
    c.Execute(QStringLiteral(
                  "INSERT INTO transfers(id, user_id, digest, stored, record, stage, settled_to, earlier,"
                  " legacy_kept_through, legacy_withdrawn_through)"
                  " SELECT l.id, l.user_id, l.digest, l.stored, w.record,"
                  "  CASE WHEN w.user_id IS NULL THEN 4"
                  "   WHEN EXISTS(SELECT 1 FROM earlier_handouts h WHERE h.transfer_id = l.id AND h.kind = %1) THEN 3"
                  "   WHEN EXISTS(SELECT 1 FROM earlier_handouts h WHERE h.transfer_id = l.id AND h.kind = %2"
                  "    AND h.id > l.withdrawn_through) THEN 2"
                  "   ELSE 1 END,"
                  "  CASE WHEN w.user_id IS NULL THEN l.released_by END,"
                  "  CASE WHEN l.noted = 0 AND l.last_handout = 0 AND NOT EXISTS(SELECT 1 FROM earlier_handouts h"
                  "   WHERE h.transfer_id = l.id AND h.kind IN (%1, %2)) THEN 1 ELSE 0 END,"
                  "  CASE WHEN w.user_id IS NULL THEN l.last_handout ELSE 0 END, l.withdrawn_through"
                  " FROM earlier_transfers l LEFT JOIN earlier_waiting w ON w.log_id = l.id")
                  .arg(kPlain)
                  .arg(kKept));
    // A settled transfer's hand-outs: the one it went to holds it, a kept
    // one it did not go to lost it; a plain one it did not go to never
    // arrived. A waiting one's: kept ones up to the newest withdrawn were
    // withdrawn.
    c.Execute(QStringLiteral(
                  "INSERT INTO transfer_handouts(id, transfer_id, user_id, kind, stage, handed, handed_at)"
                  " SELECT h.id, h.transfer_id, h.user_id, h.kind,"
                  "  CASE WHEN t.stage = 4 THEN (CASE WHEN h.id = t.settled_to THEN 2 ELSE 3 END)"
                  "   WHEN h.kind = %1 THEN 1 WHEN h.id <= t.legacy_withdrawn_through THEN 4 ELSE 0 END,"
                  "  h.handed, h.handed_at"
                  " FROM earlier_handouts h JOIN transfers t ON t.id = h.transfer_id"
                  " WHERE h.undelivered = 0 AND NOT (t.stage = 4 AND h.kind = %1 AND h.id IS NOT t.settled_to)")
                  .arg(kPlain));
    ContinueSequence(c, QStringLiteral("transfers"), transfersFrom);
    ContinueSequence(c, QStringLiteral("transfer_handouts"), handOutsFrom);
    for (const char* t : {"earlier_handouts", "earlier_transfers", "earlier_waiting"})
        c.Execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    for (const char* sql : kTransferIndexes) c.Execute(QString::fromLatin1(sql));
}

using StepFn = void (*)(Connection&);
// The step that brings format n to n + 1 is kSteps[n - 1].
constexpr StepFn kSteps[] = {NumberTransfers, NoteHandOuts, BoundHandOuts, StagesInOneTable};
static_assert(std::size(kSteps) == kFormat - 1);
}  // namespace

int FormatOf(Connection& c) {
    const int version = c.Query(QStringLiteral("PRAGMA user_version")).rows[0][0].toInt();
    if (version != 0) return version;
    if (!HasTable(c, QStringLiteral("users"))) return 0;
    // Stores of the servers released before the format was kept in the
    // file, told by what each added.
    if (!HasColumn(c, QStringLiteral("transfers"), QStringLiteral("log_id"))) return 1;
    if (!HasTable(c, QStringLiteral("transfer_handouts"))) return 2;
    if (!HasColumn(c, QStringLiteral("transfer_log"), QStringLiteral("last_handout"))) return 3;
    return 4;
}

void Create(Connection& c) {
    for (const char* sql : kSchema) c.Execute(QString::fromLatin1(sql));
    c.Execute(QString::fromLatin1(kTransfers));
    c.Execute(QString::fromLatin1(kHandOuts));
    for (const char* sql : kTransferIndexes) c.Execute(QString::fromLatin1(sql));
    c.Execute(QStringLiteral("PRAGMA user_version = %1").arg(kFormat));
}

void Upgrade(Connection& c, int from) {
    for (int f = from; f < kFormat; ++f) kSteps[f - 1](c);
    c.Execute(QStringLiteral("PRAGMA user_version = %1").arg(kFormat));
}

}  // namespace server::storeformat
