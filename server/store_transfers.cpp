// The store's transfers: one row a transfer (`transfers`, its stage among
// them) and one a hand-out of it (`transfer_handouts`, with its own stage).
#include "datastore/faultpoint.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "server/store.h"
#include "server/store_internal.h"

namespace server {

using namespace storerows;
using transfers::HandOutStage;
using transfers::Stage;

namespace {
// These values are spliced into the SQL text with arg(), so each query carries the enum's stored
// number as a literal rather than as a bound parameter.
constexpr int kKept = static_cast<int>(Store::HandOut::Kept);
constexpr int kPlain = static_cast<int>(Store::HandOut::Plain);
constexpr int kOpen = static_cast<int>(HandOutStage::Open);
constexpr int kSettled = static_cast<int>(Stage::Settled);

// The stage columns hold the enums' underlying ints; N gives that int for binding.
int N(Stage s) { return static_cast<int>(s); }
int N(HandOutStage s) { return static_cast<int>(s); }

// Runs within the caller's transaction. The date is stored twice: as text in the server's date
// format and as seconds since 1970, which is what ages are computed from. The new row id is the
// hand-out's number, and AUTOINCREMENT never reuses it.
qint64 AddHandOut(Connection& conn, qint64 userId, qint64 number, Store::HandOut kind, HandOutStage stage,
                  const QDateTime& when) {
    conn.Execute(QStringLiteral("INSERT INTO transfer_handouts(transfer_id, user_id, kind, stage, handed, handed_at)"
                                " VALUES(?,?,?,?,?,?)"),
                 {number, userId, static_cast<int>(kind), N(stage),
                  when.toString(QString::fromLatin1(choices::kDateFormat)), when.toSecsSinceEpoch()});
    return conn.LastInsertRowId();
}

// Within the caller's transaction. A transfer handed out by this server can
// no longer be named by a token of the earlier form.
void SetStage(Connection& conn, qint64 number, Stage stage, bool handedOutHere) {
    // The CASE clears earlier only when handedOutHere is true and otherwise leaves the column as
    // it was. Every shown caller passes true.
    conn.Execute(QStringLiteral("UPDATE transfers SET stage = ?, earlier = CASE WHEN ? THEN 0 ELSE earlier END"
                                " WHERE id = ?"),
                 {N(stage), handedOutHere ? 1 : 0, number});
}

// A number with no row reads as Stage::None, not as an error.
Stage StageIn(Connection& conn, qint64 number) {
    const QueryResult q = conn.Query(QStringLiteral("SELECT stage FROM transfers WHERE id = ?"), {number});
    return q.rows.empty() ? Stage::None : static_cast<Stage>(q.rows[0][0].toInt());
}
}  // namespace

// Settled rows are kept for good, so only an unsettled row counts. The unique index
// transfers_waiting allows at most one such row per user.
bool Store::HasTransfer(qint64 userId) {
    return Count(conn_, QStringLiteral("SELECT count(*) FROM transfers WHERE user_id = ? AND stage <> %1").arg(kSettled),
                 {userId}) > 0;
}

bool Store::PutTransfer(qint64 userId, const QStringList& record, const QString& when) {
    Transaction t(conn_);
    // The check runs inside the same transaction as the insert, so no second unsettled row can
    // slip in between them; false means one already waits.
    if (HasTransfer(userId)) return false;
    conn_.Execute(QStringLiteral("INSERT INTO transfers(user_id, digest, stored, record, stage) VALUES(?,?,?,?,?)"),
                  {userId, transfer::Digest(record), when, JoinRecord(record), N(Stage::Waiting)});
    FaultPoint("PutTransfer.row");
    t.Commit();
    return true;
}

std::optional<Store::WaitingTransfer> Store::Transfer(qint64 userId) {
    // At most one row can match, because of the unique index on unsettled transfers.
    const QueryResult q = conn_.Query(QStringLiteral("SELECT id, digest, record, stage FROM transfers"
                                                     " WHERE user_id = ? AND stage <> %1")
                                          .arg(kSettled),
                                      {userId});
    if (q.rows.empty()) return std::nullopt;
    WaitingTransfer w;
    w.number = q.rows[0][0].toLongLong();
    w.digest = q.rows[0][1].toString();
    // JoinRecord ends every field with "|": fields "a","b" were stored as "a|b|", which splits
    // into "a","b","", and SplitRecord drops the trailing "".
    w.record = SplitRecord(q.rows[0][2].toString());
    w.stage = static_cast<Stage>(q.rows[0][3].toInt());
    // Kept hand-outs that are still open, in id order; ids only grow, so this is oldest first.
    const QueryResult kept = conn_.Query(QStringLiteral("SELECT id, handed_at FROM transfer_handouts WHERE transfer_id = ?"
                                                        " AND kind = %1 AND stage = %2 ORDER BY id")
                                             .arg(kKept)
                                             .arg(kOpen),
                                         {w.number});
    for (const auto& r : kept.rows) w.kept.push_back({r[0].toLongLong(), r[1].toLongLong()});
    return w;
}

// Settled transfers count too, since their rows stay. Only numbers above after match, so a caller
// can exclude transfers up to one it already knows.
bool Store::TransferStored(qint64 userId, const QString& digest, qint64 after) {
    return Count(conn_, QStringLiteral("SELECT count(*) FROM transfers WHERE user_id = ? AND digest = ? AND id > ?"),
                 {userId, digest, after}) > 0;
}

Store::TokenStanding Store::Standing(qint64 userId, qint64 number, const QString& digest, qint64 handOut) {
    TokenStanding s;
    // Number, user and digest must all match; if any differs, stage stays None.
    const QueryResult t = conn_.Query(QStringLiteral("SELECT stage, earlier, legacy_kept_through, legacy_withdrawn_through"
                                                     " FROM transfers WHERE id = ? AND user_id = ? AND digest = ?"),
                                      {number, userId, digest});
    if (t.rows.empty()) return s;
    s.stage = static_cast<Stage>(t.rows[0][0].toInt());
    s.earlier = t.rows[0][1].toInt() != 0;
    // A handOut of 0 or below names no hand-out; only the transfer's standing is returned.
    if (handOut <= 0) return s;
    // Only a kept hand-out can be named this way; plain and earlier-form rows are not matched.
    const QueryResult h = conn_.Query(QStringLiteral("SELECT stage FROM transfer_handouts WHERE id = ? AND transfer_id = ?"
                                                     " AND user_id = ? AND kind = %1")
                                          .arg(kKept),
                                      {handOut, number, userId});
    if (!h.rows.empty()) {
        s.namesOne = true;
        s.handOut = static_cast<HandOutStage>(h.rows[0][0].toInt());
        return s;
    }
    // An earlier format of this store removed the rows of a settled
    // transfer's other hand-outs and of withdrawn ones, keeping how far they
    // went: those numbers are all this store knows of them.
    if (handOut <= t.rows[0][3].toLongLong()) {
        s.namesOne = true;
        s.handOut = HandOutStage::Withdrawn;
    } else if (handOut <= t.rows[0][2].toLongLong()) {
        s.namesOne = true;
        s.handOut = HandOutStage::Lost;
    }
    return s;
}

qint64 Store::NoteKeptHandOut(qint64 userId, qint64 number, const QDateTime& when, bool forOldest) {
    Transaction t(conn_);
    // The subquery yields NULL when no kept hand-out is open, and then the update changes nothing.
    if (forOldest)
        conn_.Execute(QStringLiteral("UPDATE transfer_handouts SET stage = ? WHERE id = (SELECT min(id) FROM"
                                     " transfer_handouts WHERE transfer_id = ? AND kind = %1 AND stage = %2)")
                          .arg(kKept)
                          .arg(kOpen),
                      {N(HandOutStage::Withdrawn), number});
    // The withdrawal, the new open kept row and the transfer's move to Kept commit together.
    const qint64 handOut = AddHandOut(conn_, userId, number, HandOut::Kept, HandOutStage::Open, when);
    SetStage(conn_, number, Stage::Kept, true);
    t.Commit();
    return handOut;
}

qint64 Store::NotePlainHandOut(qint64 userId, qint64 number, const QDateTime& when) {
    Transaction t(conn_);
    // Every open kept hand-out is withdrawn before the plain one goes out, so no earlier token can
    // release the transfer while it is on its way.
    conn_.Execute(QStringLiteral("UPDATE transfer_handouts SET stage = ? WHERE transfer_id = ? AND kind = %1 AND stage = %2")
                      .arg(kKept)
                      .arg(kOpen),
                  {N(HandOutStage::Withdrawn), number});
    const qint64 handOut = AddHandOut(conn_, userId, number, HandOut::Plain, HandOutStage::OnItsWay, when);
    SetStage(conn_, number, Stage::OnItsWay, true);
    t.Commit();
    return handOut;
}

namespace {
// Within the caller's transaction.
bool Settle(Connection& conn, qint64 number, qint64 handOut) {
    // Within the caller's transaction. The stage <> Settled guard lets only one settle succeed: a
    // second attempt, or an unknown number, changes no row. The record is cleared once the
    // transfer has gone.
    const int n = conn.Execute(QStringLiteral("UPDATE transfers SET stage = ?, settled_to = ?, record = NULL"
                                              " WHERE id = ? AND stage <> ?"),
                               {kSettled, handOut, number, kSettled});
    FaultPoint("ReleaseTransfer.row");
    if (n != 1) return false;
    // The chosen hand-out now holds the transfer. Its other hand-outs that were still open become
    // Lost, while withdrawn ones keep their stage.
    conn.Execute(QStringLiteral("UPDATE transfer_handouts SET stage = ? WHERE id = ?"), {N(HandOutStage::Holds), handOut});
    conn.Execute(QStringLiteral("UPDATE transfer_handouts SET stage = ? WHERE transfer_id = ? AND id <> ? AND stage = %1")
                     .arg(kOpen),
                 {N(HandOutStage::Lost), number, handOut});
    return true;
}
}  // namespace

bool Store::Release(qint64 number, qint64 handOut) {
    Transaction t(conn_);
    // The hand-out must belong to this transfer and be open or on its way. Its kind is not checked
    // here.
    if (Count(conn_, QStringLiteral("SELECT count(*) FROM transfer_handouts WHERE id = ? AND transfer_id = ? AND stage IN (?,?)"),
              {handOut, number, kOpen, N(HandOutStage::OnItsWay)}) == 0 ||
        !Settle(conn_, number, handOut))
        return false;
    t.Commit();
    return true;
}

bool Store::ReleaseToEarlier(qint64 userId, qint64 number, const QDateTime& when) {
    Transaction t(conn_);
    // Only a waiting transfer can go to an earlier-form token. One that is kept or on its way
    // cannot.
    if (StageIn(conn_, number) != Stage::Waiting) return false;
    // The earlier-kind row is added first so that Settle has a hand-out id to settle to.
    if (!Settle(conn_, number, AddHandOut(conn_, userId, number, HandOut::Earlier, HandOutStage::Open, when))) return false;
    t.Commit();
    return true;
}

void Store::DropPlainHandOut(qint64 number, qint64 handOut) {
    Transaction t(conn_);
    // The row goes only if it is this transfer's plain hand-out and is still on its way. Otherwise
    // nothing changes.
    if (conn_.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE id = ? AND transfer_id = ? AND kind = %1 AND stage = ?")
                          .arg(kPlain),
                      {handOut, number, N(HandOutStage::OnItsWay)}) == 1)
        conn_.Execute(QStringLiteral("UPDATE transfers SET stage = ? WHERE id = ? AND stage = ?"),
                      {N(Stage::Waiting), number, N(Stage::OnItsWay)});
    t.Commit();
}

QStringList Store::SettleAfterRestart() {
    QStringList notes;
    // Pairs each transfer that is on its way with its plain hand-out that is also on its way,
    // joined to the owner's name for the log line.
    const QueryResult onItsWay = conn_.Query(
        QStringLiteral("SELECT t.id, u.name, t.record, h.id FROM transfers t JOIN users u ON u.id = t.user_id"
                       " JOIN transfer_handouts h ON h.transfer_id = t.id AND h.stage = ? WHERE t.stage = ? ORDER BY t.id"),
        {N(HandOutStage::OnItsWay), N(Stage::OnItsWay)});
    for (const auto& r : onItsWay.rows) {
        const qint64 number = r[0].toLongLong();
        // The transitions table decides the restart step. The new stage comes from step.next, not
        // from a value fixed here.
        const transfers::Step& step = transfers::Decide(Stage::OnItsWay, transfers::Event::Restart, {});
        if (step.does != transfers::Does::Drop) continue;
        // Called within Open's transaction: the drop joins it.
        conn_.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE id = ?"), {r[3]});
        conn_.Execute(QStringLiteral("UPDATE transfers SET stage = ? WHERE id = ?"), {N(step.next), number});
        // value(1) is the second field of the stored record and comes back empty when the record
        // is shorter.
        notes << QStringLiteral("transfer %1 (%2 of user %3): a plain retrieval's reply was going out when the server "
                                "ended, and whether it arrived is not known; the transfer waits on (the client may "
                                "hold a copy too)")
                     .arg(number)
                     .arg(SplitRecord(r[2].toString()).value(1), r[1].toString());
    }
    return notes;
}

Stage Store::StageOf(qint64 number) { return StageIn(conn_, number); }

// Every kind and stage is returned, ordered by id.
std::vector<Store::HandOutRow> Store::HandOuts(qint64 number) {
    std::vector<HandOutRow> out;
    const QueryResult q = conn_.Query(
        QStringLiteral("SELECT id, kind, stage, handed_at FROM transfer_handouts WHERE transfer_id = ? ORDER BY id"), {number});
    for (const auto& r : q.rows)
        out.push_back({r[0].toLongLong(), static_cast<HandOut>(r[1].toInt()), static_cast<HandOutStage>(r[2].toInt()),
                       r[3].toLongLong()});
    return out;
}

qint64 Store::SettledTo(qint64 number) {
    const QueryResult q =
        conn_.Query(QStringLiteral("SELECT coalesce(settled_to, 0) FROM transfers WHERE id = ?"), {number});
    return q.rows.empty() ? 0 : q.rows[0][0].toLongLong();
}

}  // namespace server
