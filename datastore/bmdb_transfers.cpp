// Characters moved by the online server's transfer: the mark of one sent and
// not yet settled, and the token of one received.
#include "datastore/bmdb.h"
#include "datastore/bmdb_internal.h"
#include "datastore/faultpoint.h"
#include "model/mdlpublic.h"
#include "model/variantconv.h"
#include "protocol/transfer.h"

#include <algorithm>

namespace {
// The eight columns are in the order StateFrom reads them. A missing mark or token reads as empty
// text and an unset confirmation as 0. The name comes twice, the last time as the hex of its
// stored bytes.
const QString kStateColumns = QStringLiteral(
    "Player_Num, Player_Name, coalesce(TransferMark, ''), coalesce(TransferUser, ''), coalesce(ReceivedTransfer, ''),"
    " coalesce(ReceivedFrom, ''), coalesce(ReceivedConfirmed, 0), hex(Player_Name)");

clsBMDB::TransferState StateFrom(const QVector<QVariant>& r) {
    clsBMDB::TransferState s;
    s.PlayerNum = conv::CLng(r[0]);
    // The name as the load reads it, whatever its bytes.
    s.PlayerName = bmdb::ShownText(bmdb::DecodedText(QByteArray::fromHex(r[7].toString().toLatin1())));
    s.MarkDigest = r[2].toString();
    s.MarkUser = r[3].toString();
    s.ReceivedToken = r[4].toString();
    s.ReceivedFrom = r[5].toString();
    s.ReceivedConfirmed = r[6].toLongLong() != 0;
    return s;
}
}  // namespace

// Only characters with a mark sent or a token received, in character order.
std::vector<clsBMDB::TransferState> clsBMDB::TransferStates() {
    std::vector<TransferState> out;
    const QueryResult q = conn_.Query(QStringLiteral("SELECT ") + kStateColumns +
                                      QStringLiteral(" FROM Player WHERE coalesce(TransferMark, '') <> '' OR"
                                                     " coalesce(ReceivedTransfer, '') <> '' ORDER BY Player_Num"));
    for (const auto& r : q.rows) out.push_back(StateFrom(r));
    return out;
}

std::optional<clsBMDB::TransferState> clsBMDB::TransferStateOf(Int32 Player_Num) {
    const QueryResult q =
        conn_.Query(QStringLiteral("SELECT ") + kStateColumns + QStringLiteral(" FROM Player WHERE Player_Num = ?"),
                    {Player_Num});
    if (q.rows.empty()) return std::nullopt;
    return StateFrom(q.rows[0]);
}

// A number that matches no single row rolls back and sets why. On an engine error, why gets the
// text PlainWordsOr builds from the error and the fallback, and rsPlayer is resynced. The row is
// refreshed only after a commit.
bool clsBMDB::MarkTransfer(Int32 Player_Num, const QString& digest, const QString& user, QString* why) {
    try {
        Transaction tx(conn_);
        if (conn_.Execute(QStringLiteral("UPDATE Player SET TransferMark = ?, TransferUser = ? WHERE Player_Num = ?"),
                          {digest, user, Player_Num}) != 1) {
            if (why) *why = QStringLiteral("The character is not in the data file.");
            return false;
        }
        FaultPoint("MarkTransfer.row");
        tx.Commit();
    } catch (const BMError& e) {
        if (why) *why = e.PlainWordsOr(QStringLiteral("The data file could not be written (%1)."));
        Resync({&rsPlayer});
        return false;
    }
    rsPlayer.RefreshRows(QStringLiteral("Player_Num"), Player_Num);
    return true;
}

// Clears the mark only while it still holds digest, so a mark of another transfer stays. A
// mismatch or an error returns false and refreshes nothing.
bool clsBMDB::UnmarkTransfer(Int32 Player_Num, const QString& digest) {
    try {
        Transaction tx(conn_);
        if (conn_.Execute(QStringLiteral("UPDATE Player SET TransferMark = NULL, TransferUser = NULL"
                                         " WHERE Player_Num = ? AND TransferMark = ?"),
                          {Player_Num, digest}) != 1)
            return false;
        FaultPoint("UnmarkTransfer.row");
        tx.Commit();
    } catch (const BMError&) {
        Resync({&rsPlayer});
        return false;
    }
    rsPlayer.RefreshRows(QStringLiteral("Player_Num"), Player_Num);
    return true;
}

// A transfer already held by a character is refused, with the held token in held. A new one goes
// on to AddReceived, and if that fails, held gets token itself.
bool clsBMDB::AddTransferredPlayer(const QString& msgString, const QString& token, const QString& user,
                                     QString* held) {
    // Every hand-out of a transfer has a token of its own; they share the
    // transfer's "<number>-<digest>", which is the whole token an earlier
    // server gave.
    const auto parts = transfer::ParseToken(token);
    const QString same = parts ? parts->Transfer() : token;
    // With same = "12-abc" (6 characters), substr compares the first 7 characters with "12-abc-".
    // A stored "12-abc" or "12-abc-2" matches, but "12-abcd" does not. The lowest character
    // number's token is the one reported.
    const QueryResult q = conn_.Query(QStringLiteral("SELECT ReceivedTransfer FROM Player WHERE ReceivedTransfer = ? OR"
                                                     " substr(ReceivedTransfer, 1, ?) = ? ORDER BY Player_Num"),
                                      {same, static_cast<qlonglong>(same.size() + 1), same + QLatin1Char('-')});
    if (!q.rows.empty()) {
        if (held) *held = q.rows[0][0].toString();
        return false;
    }
    if (!AddReceived(msgString, token, user)) {
        if (held) *held = token;
        return false;
    }
    return true;
}

// A token that no character holds changes nothing and still returns true.
bool clsBMDB::TransferConfirmed(const QString& token) {
    try {
        Transaction tx(conn_);
        // Read before the update, in the same transaction, to know which rows to refresh once it
        // is committed.
        const QueryResult q =
            conn_.Query(QStringLiteral("SELECT Player_Num FROM Player WHERE ReceivedTransfer = ?"), {token});
        conn_.Execute(QStringLiteral("UPDATE Player SET ReceivedConfirmed = 1 WHERE ReceivedTransfer = ?"), {token});
        tx.Commit();
        for (const auto& r : q.rows) rsPlayer.RefreshRows(QStringLiteral("Player_Num"), r[0]);
        return true;
    } catch (const BMError&) {
        Resync({&rsPlayer});
        return false;
    }
}

// Unreadable item rows come back with false. Items on offer and waiting trades come back with
// true. An empty list means nothing was found.
std::vector<clsBMDB::TransferHold> clsBMDB::TransferHolds(Int32 Player_Num) {
    std::vector<TransferHold> out;
    const QString rows = QStringLiteral("Player_Num = ") + bmdb::Num(Player_Num);
    // The item rows as the file holds them now, each judged as a load judges it.
    rsItem.RefreshRows(QStringLiteral("Player_Num"), Player_Num);
    rsItem.ClearFilter();
    if (mdlPublic::Filter_Recordset(rsItem, rows))
        for (const UnreadItem& u : ReadItems(nullptr))
            // Rows that share a number share their words: told once.
            if (std::none_of(out.begin(), out.end(), [&](const TransferHold& h) { return h.Why == u.Why; }))
                out.push_back({u.Why, false});
    rsItem.ClearFilter();
    // What the trading post has not settled yet is settled by a visit there.
    const auto count = [this](const QString& sql, qlonglong key) {
        // count(*) without grouping gives one row, so at(0).at(0) is there.
        return conn_.Query(sql, {key}).rows.at(0).at(0).toLongLong();
    };
    // Offered items are counted under the negated number. A count of 3 gives "3 of its items are
    // on offer…".
    if (const qlonglong offered = count(QStringLiteral("SELECT count(*) FROM Item WHERE Player_Num = ?"),
                                        -static_cast<qlonglong>(Player_Num)))
        out.push_back({offered == 1 ? QStringLiteral("one of its items is on offer at the trading post, and its sale "
                                                     "is not settled yet")
                                    : QStringLiteral("%1 of its items are on offer at the trading post, and their "
                                                     "sales are not settled yet")
                                          .arg(offered),
                       true});
    if (const qlonglong trades = count(QStringLiteral("SELECT count(*) FROM pending_trades WHERE Player_Num = ?"),
                                       Player_Num))
        out.push_back({trades == 1 ? QStringLiteral("a purchase or reclaim it made at the trading post awaits its answer")
                                   : QStringLiteral("%1 purchases or reclaims it made at the trading post await their "
                                                    "answers")
                                         .arg(trades),
                       true});
    return out;
}
