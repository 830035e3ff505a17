#include "server/store.h"

#include "datastore/faultpoint.h"
#include "protocol/transfer.h"
#include "server/choices.h"

#include <QDateTime>

namespace server {

namespace {
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, hash TEXT NOT NULL,"
    " real_name TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', age TEXT NOT NULL DEFAULT '',"
    " bio TEXT NOT NULL DEFAULT '', public INTEGER NOT NULL DEFAULT 0, last_login TEXT NOT NULL DEFAULT '')",
    // AUTOINCREMENT: an online id is never given out twice, so a removed
    // character's id can never name another user's character.
    "CREATE TABLE IF NOT EXISTS characters("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),"
    " name TEXT NOT NULL, level INTEGER NOT NULL, exp INTEGER NOT NULL, hardcore INTEGER NOT NULL,"
    " record TEXT NOT NULL, updated TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS characters_user ON characters(user_id)",
    "CREATE INDEX IF NOT EXISTS characters_rank ON characters(hardcore, level DESC, exp DESC, id)",
    "CREATE TABLE IF NOT EXISTS transfers("
    " user_id INTEGER PRIMARY KEY REFERENCES users(id), record TEXT NOT NULL, stored TEXT NOT NULL,"
    " log_id INTEGER NOT NULL DEFAULT 0)",
    // Every transfer ever stored, kept after it was handed out. AUTOINCREMENT:
    // a number is never given out twice.
    // released_by: the hand-out the transfer went to; empty while it waits,
    // and for one released by an earlier server, which did not note it.
    // noted: stored by a server that notes every hand-out, so a token
    // without a hand-out number names none of its hand-outs. last_handout:
    // its newest kept hand-out; an older one whose row is gone was withdrawn
    // or lost to the one confirmed. withdrawn_through: its newest kept
    // hand-out withdrawn (to make room, or for a plain one); as the oldest go
    // first, every one up to it whose row is gone was withdrawn, and every
    // later one lost.
    "CREATE TABLE IF NOT EXISTS transfer_log("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),"
    " digest TEXT NOT NULL, stored TEXT NOT NULL, handed_out TEXT, released_by INTEGER,"
    " noted INTEGER NOT NULL DEFAULT 0, last_handout INTEGER NOT NULL DEFAULT 0,"
    " withdrawn_through INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS transfer_log_user ON transfer_log(user_id, digest)",
    // The hand-outs of a transfer that may still hold it (Store::HandOut
    // their kind), and the one a settled transfer went to. AUTOINCREMENT: a
    // token is never given out twice. in_kernel: a plain hand-out's answer
    // is all with the kernel. undelivered: no longer written; an earlier
    // server marked a plain hand-out it found not delivered, and such rows
    // go as its store opens.
    // handed_at: when it went, in seconds since 1970 (UTC), which its age
    // goes by; 0 when not known.
    "CREATE TABLE IF NOT EXISTS transfer_handouts("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, transfer_id INTEGER NOT NULL REFERENCES transfer_log(id),"
    " user_id INTEGER NOT NULL REFERENCES users(id), kind INTEGER NOT NULL, handed TEXT NOT NULL,"
    " undelivered INTEGER NOT NULL DEFAULT 0, in_kernel INTEGER NOT NULL DEFAULT 0,"
    " handed_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS transfer_handouts_transfer ON transfer_handouts(transfer_id)",
    "CREATE TABLE IF NOT EXISTS listings("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, seller_id INTEGER NOT NULL,"
    " type_num INTEGER NOT NULL, prefix_num INTEGER NOT NULL, suffix_num INTEGER NOT NULL,"
    " use_charge INTEGER NOT NULL, price INTEGER NOT NULL, cat_num INTEGER NOT NULL,"
    " notes TEXT NOT NULL, posted TEXT NOT NULL, state INTEGER NOT NULL DEFAULT 0,"
    " sold TEXT NOT NULL DEFAULT '', buyer_id INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS listings_seller ON listings(seller_id, state)",
    "CREATE INDEX IF NOT EXISTS listings_page ON listings(state, cat_num, id)",
    "CREATE TABLE IF NOT EXISTS messages("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),"
    " text TEXT NOT NULL, stored TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS messages_user ON messages(user_id, id)",
};

QString JoinRecord(const QStringList& fields) {
    QString s;
    for (const QString& f : fields) {
        s += f;
        s += QLatin1Char('|');
    }
    return s;
}

QStringList SplitRecord(const QString& text) {
    QStringList out = text.split(QLatin1Char('|'));
    if (!out.isEmpty()) out.removeLast();  // the piece after the last "|"
    return out;
}

const QString kCharacterColumns = QStringLiteral(
    "c.id, c.user_id, u.name, c.name, c.level, c.exp, c.hardcore, c.record, c.updated");

CharacterRow CharacterFrom(const QVector<QVariant>& r) {
    CharacterRow c;
    c.id = r[0].toLongLong();
    c.userId = r[1].toLongLong();
    c.owner = r[2].toString();
    c.name = r[3].toString();
    c.level = r[4].toLongLong();
    c.exp = r[5].toLongLong();
    c.hardcore = r[6].toLongLong() != 0;
    c.record = SplitRecord(r[7].toString());
    c.updated = r[8].toString();
    return c;
}

std::vector<CharacterRow> Characters(Connection& conn, const QString& where, const QVariantList& params) {
    std::vector<CharacterRow> out;
    const QueryResult q = conn.Query(QStringLiteral("SELECT ") + kCharacterColumns +
                                         QStringLiteral(" FROM characters c JOIN users u ON u.id = c.user_id ") + where,
                                     params);
    for (const auto& r : q.rows) out.push_back(CharacterFrom(r));
    return out;
}

const QString kListingColumns = QStringLiteral(
    "l.id, l.seller_id, coalesce(c.name, ''), l.type_num, l.prefix_num, l.suffix_num, l.use_charge,"
    " l.price, l.cat_num, l.notes, l.posted, l.state, l.sold, l.buyer_id");

std::vector<ListingRow> Listings(Connection& conn, const QString& where, const QVariantList& params) {
    std::vector<ListingRow> out;
    const QueryResult q = conn.Query(QStringLiteral("SELECT ") + kListingColumns +
                                         QStringLiteral(" FROM listings l LEFT JOIN characters c ON c.id = l.seller_id ") +
                                         where,
                                     params);
    for (const auto& r : q.rows) {
        ListingRow l;
        l.id = r[0].toLongLong();
        l.sellerId = r[1].toLongLong();
        l.sellerName = r[2].toString();
        l.typeNum = r[3].toLongLong();
        l.prefixNum = r[4].toLongLong();
        l.suffixNum = r[5].toLongLong();
        l.useCharge = r[6].toLongLong();
        l.price = r[7].toLongLong();
        l.catNum = r[8].toLongLong();
        l.notes = r[9].toString();
        l.posted = r[10].toString();
        l.state = static_cast<ListingState>(r[11].toInt());
        l.sold = r[12].toString();
        l.buyerId = r[13].toLongLong();
        out.push_back(std::move(l));
    }
    return out;
}

// Matches a part of a name anywhere, ignoring the case of ASCII letters.
// instr() takes the text literally: no wildcard of the search text counts.
const QString kNameContains = QStringLiteral("instr(lower(%1), lower(?)) > 0");

UserRow UserFrom(const QVector<QVariant>& r) {
    UserRow u;
    u.id = r[0].toLongLong();
    u.name = r[1].toString();
    u.hash = r[2].toString();
    u.realName = r[3].toString();
    u.email = r[4].toString();
    u.age = r[5].toString();
    u.bio = r[6].toString();
    u.isPublic = r[7].toLongLong() != 0;
    u.lastLogin = r[8].toString();
    return u;
}

const QString kUserSelect = QStringLiteral(
    "SELECT id, name, hash, real_name, email, age, bio, public, last_login FROM users ");

int Count(Connection& conn, const QString& sql, const QVariantList& params) {
    return conn.Query(sql, params).rows.at(0).at(0).toInt();
}

// The table is there without the column.
bool Lacks(Connection& conn, const QString& table, const QString& column) {
    const auto columns = conn.Query(QStringLiteral("PRAGMA table_info(%1)").arg(table)).rows;
    for (const auto& r : columns)
        if (r[1].toString() == column) return false;
    return !columns.empty();
}

constexpr int kKept = static_cast<int>(Store::HandOut::Kept);
constexpr int kPlain = static_cast<int>(Store::HandOut::Plain);
constexpr int kEarlier = static_cast<int>(Store::HandOut::Earlier);

// A plain hand-out of the transfer whose answer is still going out: noted,
// and the transfer released to none.
const QString kPlainOnItsWay = QStringLiteral(
    "SELECT count(*) FROM transfer_handouts h JOIN transfer_log l ON l.id = h.transfer_id"
    " WHERE h.transfer_id = ? AND h.kind = %1 AND l.released_by IS NULL").arg(kPlain);

// The hand-out is a kept one of the user's transfer, still in the store.
bool KeptHandOutOf(Connection& conn, qint64 userId, qint64 number, qint64 handOut) {
    return Count(conn, QStringLiteral("SELECT count(*) FROM transfer_handouts WHERE id = ? AND transfer_id = ? AND"
                                      " user_id = ? AND kind = %1").arg(kKept),
                 {handOut, number, userId}) > 0;
}

// The waiting transfer goes to the hand-out, within the caller's
// transaction; false when it no longer waited. The transfer's other
// hand-outs go: a confirm of one is told the transfer went elsewhere.
bool Release(Connection& conn, qint64 userId, qint64 number, qint64 handOut) {
    const int n = conn.Execute(QStringLiteral("DELETE FROM transfers WHERE user_id = ? AND log_id = ?"), {userId, number});
    FaultPoint("ReleaseTransfer.row");
    if (n != 1) return false;
    conn.Execute(QStringLiteral("UPDATE transfer_log SET released_by = ? WHERE id = ?"), {handOut, number});
    conn.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE transfer_id = ? AND id <> ?"), {number, handOut});
    return true;
}

// The hand-out's row, within the caller's transaction; its id. inKernel: a
// plain one's answer counts as all with the kernel.
qint64 AddHandOut(Connection& conn, qint64 userId, qint64 number, Store::HandOut kind, const QDateTime& when,
                  bool inKernel = false) {
    conn.Execute(QStringLiteral("INSERT INTO transfer_handouts(transfer_id, user_id, kind, handed, handed_at, in_kernel)"
                                " VALUES(?,?,?,?,?,?)"),
                 {number, userId, static_cast<int>(kind), when.toString(QString::fromLatin1(choices::kDateFormat)),
                  when.toSecsSinceEpoch(), inKernel ? 1 : 0});
    return conn.LastInsertRowId();
}

// The transfer went out to the hand-out, within the caller's transaction.
void NoteHandedOut(Connection& conn, qint64 userId, qint64 number, Store::HandOut kind, qint64 handOut,
                   const QDateTime& when) {
    conn.Execute(QStringLiteral("UPDATE transfer_log SET handed_out = ?,"
                                " last_handout = CASE WHEN ? THEN ? ELSE last_handout END WHERE id = ? AND user_id = ?"),
                 {when.toString(QString::fromLatin1(choices::kDateFormat)), kind == Store::HandOut::Kept ? 1 : 0, handOut,
                  number, userId});
}

// Kept hand-outs of the transfer past the newest `keep` are withdrawn, the
// oldest first, within the caller's transaction: their rows go, and a
// confirm of one hears that it was withdrawn.
void WithdrawPastNewest(Connection& conn, qint64 number, int keep) {
    const QString past = QStringLiteral("SELECT id FROM transfer_handouts WHERE transfer_id = ? AND kind = %1"
                                        " ORDER BY id DESC LIMIT -1 OFFSET ?")
                             .arg(kKept);
    conn.Execute(QStringLiteral("UPDATE transfer_log SET withdrawn_through ="
                                " max(withdrawn_through, coalesce((SELECT max(id) FROM (%1)), 0)) WHERE id = ?")
                     .arg(past),
                 {number, qMax(0, keep), number});
    conn.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE id IN (%1)").arg(past), {number, qMax(0, keep)});
}

// The plain hand-outs whose answer was going out when the server ended,
// within the caller's transaction. earlier: a store of a server before this
// one, which also holds hand-outs that no longer may take their transfer.
void SettleHandOuts(Connection& conn, bool earlier) {
    if (earlier) conn.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE undelivered <> 0"));
    const QueryResult onItsWay = conn.Query(
        QStringLiteral("SELECT h.id, h.transfer_id, h.user_id, h.in_kernel FROM transfer_handouts h"
                       " JOIN transfers t ON t.log_id = h.transfer_id WHERE h.kind = %1 ORDER BY h.id")
            .arg(kPlain));
    for (const auto& r : onItsWay.rows) {
        const qint64 handOut = r[0].toLongLong();
        // All of it with the kernel: the kernel sends it on after the
        // process ends, so it is taken as arrived. Some of it still with the
        // server: it never went.
        if (r[3].toInt() == 0 || !Release(conn, r[2].toLongLong(), r[1].toLongLong(), handOut))
            conn.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE id = ?"), {handOut});
    }
    if (!earlier) return;
    // It kept the other hand-outs of a settled transfer, and more kept ones
    // of a waiting transfer than this server does.
    conn.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE transfer_id IN"
                                " (SELECT id FROM transfer_log WHERE released_by IS NOT NULL) AND id NOT IN"
                                " (SELECT released_by FROM transfer_log WHERE released_by IS NOT NULL)"));
    const QueryResult crowded = conn.Query(QStringLiteral("SELECT transfer_id FROM transfer_handouts WHERE kind = %1"
                                                          " GROUP BY transfer_id HAVING count(*) > ?")
                                               .arg(kKept),
                                           {choices::kKeptHandOutsMax});
    for (const auto& r : crowded.rows) WithdrawPastNewest(conn, r[0].toLongLong(), choices::kKeptHandOutsMax);
}
}  // namespace

void Store::Open(const QString& path) {
    conn_.OpenUnkeyed(path, true);
    // WAL with full syncs: a commit is on disk before its answer goes out.
    conn_.Query(QStringLiteral("PRAGMA journal_mode=WAL"));
    conn_.Execute(QStringLiteral("PRAGMA synchronous=FULL"));
    conn_.Execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    Transaction t(conn_);
    // A store of an older server: its transfers table lacks the number, its
    // log the hand-out each transfer went to, and whether the transfer was
    // stored by a server that notes its hand-outs (none was).
    if (Lacks(conn_, QStringLiteral("transfers"), QStringLiteral("log_id")))
        conn_.Execute(QStringLiteral("ALTER TABLE transfers ADD COLUMN log_id INTEGER NOT NULL DEFAULT 0"));
    if (Lacks(conn_, QStringLiteral("transfer_log"), QStringLiteral("released_by")))
        conn_.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN released_by INTEGER"));
    const bool lastUnknown = Lacks(conn_, QStringLiteral("transfer_log"), QStringLiteral("last_handout"));
    if (lastUnknown) {
        conn_.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN noted INTEGER NOT NULL DEFAULT 0"));
        conn_.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN last_handout INTEGER NOT NULL DEFAULT 0"));
    }
    // Its plain hand-outs were released once in the kernel's hands: one
    // still on its way was not.
    if (Lacks(conn_, QStringLiteral("transfer_handouts"), QStringLiteral("in_kernel")))
        conn_.Execute(QStringLiteral("ALTER TABLE transfer_handouts ADD COLUMN in_kernel INTEGER NOT NULL DEFAULT 0"));
    // Its hand-outs' ages are read from their dates, which have the minute.
    const bool earlierHandOuts = Lacks(conn_, QStringLiteral("transfer_handouts"), QStringLiteral("handed_at"));
    if (earlierHandOuts) {
        conn_.Execute(QStringLiteral("ALTER TABLE transfer_handouts ADD COLUMN handed_at INTEGER NOT NULL DEFAULT 0"));
        conn_.Execute(QStringLiteral("UPDATE transfer_handouts SET handed_at ="
                                     " coalesce(CAST(strftime('%s', substr(handed, 1, 16)) AS INTEGER), 0)"));
    }
    // It withdrew none.
    if (Lacks(conn_, QStringLiteral("transfer_log"), QStringLiteral("withdrawn_through")))
        conn_.Execute(QStringLiteral("ALTER TABLE transfer_log ADD COLUMN withdrawn_through INTEGER NOT NULL DEFAULT 0"));
    for (const char* sql : kSchema) conn_.Execute(QString::fromLatin1(sql));
    if (lastUnknown)
        conn_.Execute(QStringLiteral("UPDATE transfer_log SET last_handout = coalesce((SELECT max(id) FROM transfer_handouts"
                                     " WHERE transfer_id = transfer_log.id AND kind = %1), 0)")
                          .arg(kKept));
    SettleHandOuts(conn_, earlierHandOuts);
    // Transfers that waited before the numbering get theirs.
    for (const auto& r : conn_.Query(QStringLiteral("SELECT user_id, record, stored FROM transfers WHERE log_id = 0")).rows) {
        conn_.Execute(QStringLiteral("INSERT INTO transfer_log(user_id, digest, stored) VALUES(?,?,?)"),
                      {r[0], transfer::Digest(SplitRecord(r[1].toString())), r[2]});
        conn_.Execute(QStringLiteral("UPDATE transfers SET log_id = ? WHERE user_id = ?"), {conn_.LastInsertRowId(), r[0]});
    }
    t.Commit();
}

std::optional<UserRow> Store::UserByName(const QString& name) {
    const QueryResult q = conn_.Query(kUserSelect + QStringLiteral("WHERE name = ?"), {name});
    if (q.rows.empty()) return std::nullopt;
    return UserFrom(q.rows[0]);
}

std::optional<UserRow> Store::UserById(qint64 id) {
    const QueryResult q = conn_.Query(kUserSelect + QStringLiteral("WHERE id = ?"), {id});
    if (q.rows.empty()) return std::nullopt;
    return UserFrom(q.rows[0]);
}

bool Store::CreateUser(UserRow& u) {
    Transaction t(conn_);
    if (Count(conn_, QStringLiteral("SELECT count(*) FROM users WHERE name = ?"), {u.name}) > 0) return false;
    conn_.Execute(QStringLiteral("INSERT INTO users(name, hash, real_name, email, age, bio, public) VALUES(?,?,?,?,?,?,?)"),
                  {u.name, u.hash, u.realName, u.email, u.age, u.bio, u.isPublic ? 1 : 0});
    u.id = conn_.LastInsertRowId();
    t.Commit();
    return true;
}

void Store::UpdateUser(const UserRow& u) {
    Transaction t(conn_);
    conn_.Execute(QStringLiteral("UPDATE users SET hash=?, real_name=?, email=?, age=?, bio=?, public=? WHERE id=?"),
                  {u.hash, u.realName, u.email, u.age, u.bio, u.isPublic ? 1 : 0, u.id});
    t.Commit();
}

void Store::SetLastLogins(const std::vector<qint64>& userIds, const QString& when) {
    if (userIds.empty()) return;
    Transaction t(conn_);
    for (const qint64 id : userIds)
        conn_.Execute(QStringLiteral("UPDATE users SET last_login=? WHERE id=?"), {when, id});
    FaultPoint("SetLastLogins.row");
    t.Commit();
}

QStringList Store::SearchUsers(const QString& part, int limit) {
    QStringList out;
    const QueryResult q = conn_.Query(QStringLiteral("SELECT name FROM users WHERE ") + kNameContains.arg(QStringLiteral("name")) +
                                          QStringLiteral(" ORDER BY lower(name), name LIMIT ?"),
                                      {part, limit});
    for (const auto& r : q.rows) out << r[0].toString();
    return out;
}

std::optional<CharacterRow> Store::Character(qint64 id) {
    auto rows = Characters(conn_, QStringLiteral("WHERE c.id = ?"), {id});
    if (rows.empty()) return std::nullopt;
    return std::move(rows[0]);
}

int Store::CharacterCount(qint64 userId) {
    return Count(conn_, QStringLiteral("SELECT count(*) FROM characters WHERE user_id = ?"), {userId});
}

qint64 Store::SaveCharacter(const CharacterRow& c) {
    Transaction t(conn_);
    const QVariantList values = {c.userId, c.name, c.level, c.exp, c.hardcore ? 1 : 0, JoinRecord(c.record), c.updated};
    qint64 id = c.id;
    if (id == 0) {
        conn_.Execute(QStringLiteral("INSERT INTO characters(user_id, name, level, exp, hardcore, record, updated)"
                                     " VALUES(?,?,?,?,?,?,?)"),
                      values);
        id = conn_.LastInsertRowId();
    } else {
        QVariantList p = values;
        p << id;
        conn_.Execute(QStringLiteral("UPDATE characters SET user_id=?, name=?, level=?, exp=?, hardcore=?, record=?, updated=?"
                                     " WHERE id=?"),
                      p);
    }
    FaultPoint("SaveCharacter.row");
    t.Commit();
    return id;
}

bool Store::DeleteCharacter(qint64 id) {
    Transaction t(conn_);
    if (conn_.Execute(QStringLiteral("DELETE FROM characters WHERE id = ?"), {id}) == 0) return false;
    FaultPoint("DeleteCharacter.row");
    conn_.Execute(QStringLiteral("DELETE FROM listings WHERE seller_id = ?"), {id});
    t.Commit();
    return true;
}

std::vector<CharacterRow> Store::UserCharacters(qint64 userId) {
    return Characters(conn_, QStringLiteral("WHERE c.user_id = ? ORDER BY c.id"), {userId});
}

std::vector<CharacterRow> Store::TopCharacters(bool hardcore, int limit) {
    return Characters(conn_, QStringLiteral("WHERE c.hardcore = ? ORDER BY c.level DESC, c.exp DESC, c.id LIMIT ?"),
                      {hardcore ? 1 : 0, limit});
}

std::vector<CharacterRow> Store::SearchCharacters(const QString& part, int limit) {
    return Characters(conn_,
                      QStringLiteral("WHERE ") + kNameContains.arg(QStringLiteral("c.name")) +
                          QStringLiteral(" ORDER BY c.level DESC, c.exp DESC, c.id LIMIT ?"),
                      {part, limit});
}

int Store::Ranking(const CharacterRow& c) {
    return 1 + Count(conn_,
                     QStringLiteral("SELECT count(*) FROM characters WHERE hardcore = ? AND"
                                    " (level > ? OR (level = ? AND (exp > ? OR (exp = ? AND id < ?))))"),
                     {c.hardcore ? 1 : 0, c.level, c.level, c.exp, c.exp, c.id});
}

bool Store::HasTransfer(qint64 userId) {
    return Count(conn_, QStringLiteral("SELECT count(*) FROM transfers WHERE user_id = ?"), {userId}) > 0;
}

bool Store::PutTransfer(qint64 userId, const QStringList& record, const QString& when) {
    Transaction t(conn_);
    if (HasTransfer(userId)) return false;
    conn_.Execute(QStringLiteral("INSERT INTO transfer_log(user_id, digest, stored, noted) VALUES(?,?,?,1)"),
                  {userId, transfer::Digest(record), when});
    const qint64 number = conn_.LastInsertRowId();
    FaultPoint("PutTransfer.row");
    conn_.Execute(QStringLiteral("INSERT INTO transfers(user_id, record, stored, log_id) VALUES(?,?,?,?)"),
                  {userId, JoinRecord(record), when, number});
    t.Commit();
    return true;
}

std::optional<Store::WaitingTransfer> Store::Transfer(qint64 userId) {
    const QueryResult q = conn_.Query(QStringLiteral("SELECT t.log_id, l.digest, t.record FROM transfers t"
                                                     " JOIN transfer_log l ON l.id = t.log_id WHERE t.user_id = ?"),
                                      {userId});
    if (q.rows.empty()) return std::nullopt;
    return WaitingTransfer{q.rows[0][0].toLongLong(), q.rows[0][1].toString(), SplitRecord(q.rows[0][2].toString())};
}

qint64 Store::NoteKeptHandOut(qint64 userId, qint64 number, const QDateTime& when, qint64 reuse,
                              QDateTime* refusedUntil) {
    Transaction t(conn_);
    if (reuse > 0 && KeptHandOutOf(conn_, userId, number, reuse)) return reuse;
    // Those that would make room, oldest first: each must be of age.
    const QueryResult kept = conn_.Query(QStringLiteral("SELECT handed_at FROM transfer_handouts WHERE transfer_id = ?"
                                                        " AND kind = %1 ORDER BY id")
                                             .arg(kKept),
                                         {number});
    const qsizetype leaving = static_cast<qsizetype>(kept.rows.size()) - (choices::kKeptHandOutsMax - 1);
    qint64 youngest = 0;
    for (qsizetype i = 0; i < leaving; ++i) youngest = qMax(youngest, kept.rows[i][0].toLongLong());
    const qint64 ofAge = youngest + qint64{choices::kKeptHandOutAgeMinutes} * 60;
    if (leaving > 0 && ofAge > when.toSecsSinceEpoch()) {
        if (refusedUntil) *refusedUntil = QDateTime::fromSecsSinceEpoch(ofAge, Qt::UTC);
        return 0;
    }
    WithdrawPastNewest(conn_, number, choices::kKeptHandOutsMax - 1);
    const qint64 handOut = AddHandOut(conn_, userId, number, HandOut::Kept, when);
    NoteHandedOut(conn_, userId, number, HandOut::Kept, handOut, when);
    t.Commit();
    return handOut;
}

qint64 Store::NotePlainHandOut(qint64 userId, qint64 number, const QDateTime& when, bool inKernel) {
    Transaction t(conn_);
    // It has no confirm: while a kept hand-out may yet be confirmed it would
    // take the character from under a copy stored and not yet confirmed. One
    // never confirmed holds the transfer for the age only.
    if (Count(conn_, QStringLiteral("SELECT count(*) FROM transfer_handouts WHERE transfer_id = ? AND kind = %1 AND"
                                    " handed_at > ?").arg(kKept),
              {number, when.toSecsSinceEpoch() - qint64{choices::kKeptHandOutAgeMinutes} * 60}) > 0)
        return 0;
    WithdrawPastNewest(conn_, number, 0);
    const qint64 handOut = AddHandOut(conn_, userId, number, HandOut::Plain, when, inKernel);
    NoteHandedOut(conn_, userId, number, HandOut::Plain, handOut, when);
    t.Commit();
    return handOut;
}

Store::Confirm Store::ConfirmHandOut(qint64 userId, qint64 number, const QString& digest, qint64 handOut,
                                     const QDateTime& when) {
    Transaction t(conn_);
    const QueryResult transfer = conn_.Query(
        QStringLiteral("SELECT l.released_by, (SELECT count(*) FROM transfers WHERE log_id = l.id), l.noted,"
                       " l.last_handout, (SELECT count(*) FROM transfer_handouts WHERE transfer_id = l.id AND kind <> %1),"
                       " l.withdrawn_through FROM transfer_log l WHERE l.id = ? AND l.user_id = ? AND l.digest = ?")
            .arg(kEarlier),
        {number, userId, digest});
    if (transfer.rows.empty()) return Confirm::NotIssued;
    const QVariant releasedBy = transfer.rows[0][0];
    const bool waiting = transfer.rows[0][1].toInt() > 0;
    if (handOut > 0) {
        const bool held = KeptHandOutOf(conn_, userId, number, handOut);
        // Gone: withdrawn to make room for newer hand-outs, or lost to the
        // one confirmed.
        if (!held) {
            if (handOut <= transfer.rows[0][5].toLongLong()) return Confirm::Withdrawn;
            return handOut <= transfer.rows[0][3].toLongLong() ? Confirm::Elsewhere : Confirm::NotIssued;
        }
        if (!releasedBy.isNull()) return releasedBy.toLongLong() == handOut ? Confirm::Released : Confirm::Elsewhere;
        if (!waiting) return Confirm::Elsewhere;
        if (PlainOnItsWay(number)) return Confirm::PlainOnItsWay;
        Release(conn_, userId, number, handOut);
        t.Commit();
        return Confirm::Released;
    }
    // A token of the earlier form names only a transfer handed out before
    // hand-outs were noted: one this server stored, or one with a hand-out
    // of this server's, has none it could name.
    if (transfer.rows[0][2].toInt() != 0 || transfer.rows[0][4].toInt() > 0) return Confirm::NotIssued;
    // Released to a confirm of the same form, or let go by an earlier
    // server, which did not note to whom: tokens of that form are all
    // alike, so one of them holds it as far as this store can tell.
    if (!waiting) return Confirm::Released;
    Release(conn_, userId, number, AddHandOut(conn_, userId, number, HandOut::Earlier, when));
    t.Commit();
    return Confirm::Released;
}

bool Store::ReleaseTransfer(qint64 userId, qint64 number, qint64 handOut) {
    Transaction t(conn_);
    if (!Release(conn_, userId, number, handOut)) return false;
    t.Commit();
    return true;
}

void Store::PlainInKernel(qint64 handOut, bool inKernel) {
    Transaction t(conn_);
    conn_.Execute(QStringLiteral("UPDATE transfer_handouts SET in_kernel = ? WHERE id = ?"), {inKernel ? 1 : 0, handOut});
    t.Commit();
}

void Store::DropHandOut(qint64 handOut) {
    Transaction t(conn_);
    conn_.Execute(QStringLiteral("DELETE FROM transfer_handouts WHERE id = ?"), {handOut});
    t.Commit();
}

bool Store::PlainOnItsWay(qint64 number) { return Count(conn_, kPlainOnItsWay, {number}) > 0; }

bool Store::TransferStored(qint64 userId, const QString& digest, qint64 after) {
    return Count(conn_, QStringLiteral("SELECT count(*) FROM transfer_log WHERE user_id = ? AND digest = ? AND id > ?"),
                 {userId, digest, after}) > 0;
}

int Store::OpenListingCount(qint64 sellerId) {
    return Count(conn_, QStringLiteral("SELECT count(*) FROM listings WHERE seller_id = ? AND state <> 2"), {sellerId});
}

qint64 Store::AddListing(const ListingRow& l) {
    Transaction t(conn_);
    conn_.Execute(QStringLiteral("INSERT INTO listings(seller_id, type_num, prefix_num, suffix_num, use_charge, price,"
                                 " cat_num, notes, posted) VALUES(?,?,?,?,?,?,?,?,?)"),
                  {l.sellerId, l.typeNum, l.prefixNum, l.suffixNum, l.useCharge, l.price, l.catNum, l.notes, l.posted});
    const qint64 id = conn_.LastInsertRowId();
    t.Commit();
    return id;
}

std::optional<ListingRow> Store::Listing(qint64 id) {
    auto rows = Listings(conn_, QStringLiteral("WHERE l.id = ?"), {id});
    if (rows.empty()) return std::nullopt;
    return std::move(rows[0]);
}

std::vector<ListingRow> Store::OwnListings(qint64 sellerId) {
    return Listings(conn_, QStringLiteral("WHERE l.seller_id = ? AND l.state <> 2 ORDER BY l.id"), {sellerId});
}

std::vector<ListingRow> Store::ListingPage(qint64 catLow, qint64 catHigh, int page, int perPage) {
    const qint64 offset = static_cast<qint64>(qMax(page, 1) - 1) * perPage;
    return Listings(conn_,
                    QStringLiteral("WHERE l.state = 0 AND l.cat_num BETWEEN ? AND ? ORDER BY l.id DESC LIMIT ? OFFSET ?"),
                    {catLow, catHigh, perPage, offset});
}

bool Store::MarkSold(qint64 listingId, qint64 buyerId, const QString& when) {
    Transaction t(conn_);
    const int n = conn_.Execute(QStringLiteral("UPDATE listings SET state = 1, sold = ?, buyer_id = ? WHERE id = ? AND state = 0"),
                                {when, buyerId, listingId});
    FaultPoint("MarkSold.row");
    t.Commit();
    return n == 1;
}

bool Store::CloseListing(qint64 listingId) {
    Transaction t(conn_);
    const int n = conn_.Execute(QStringLiteral("UPDATE listings SET state = 2 WHERE id = ? AND state <> 2"), {listingId});
    t.Commit();
    return n == 1;
}

int Store::StoredMessageCount(qint64 userId) {
    return Count(conn_, QStringLiteral("SELECT count(*) FROM messages WHERE user_id = ?"), {userId});
}

void Store::StoreMessage(qint64 userId, const QString& text, const QString& when) {
    Transaction t(conn_);
    conn_.Execute(QStringLiteral("INSERT INTO messages(user_id, text, stored) VALUES(?,?,?)"), {userId, text, when});
    t.Commit();
}

QStringList Store::TakeMessages(qint64 userId) {
    Transaction t(conn_);
    QStringList out;
    const QueryResult q = conn_.Query(QStringLiteral("SELECT text FROM messages WHERE user_id = ? ORDER BY id"), {userId});
    for (const auto& r : q.rows) out << r[0].toString();
    if (!out.isEmpty()) {
        FaultPoint("TakeMessages.read");
        conn_.Execute(QStringLiteral("DELETE FROM messages WHERE user_id = ?"), {userId});
    }
    t.Commit();
    return out;
}

}  // namespace server
