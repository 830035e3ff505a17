/*
 * Keeps users, characters, market listings and stored messages in an SQLite database through one
 * Connection, with each write in its own Transaction. Open has to come first: it sets the journal,
 * creates or upgrades the tables to the current format and settles what a restart left. Reads go
 * through helpers that pair a column list with a converter reading those columns by index. A
 * listing moves from state 0 (on offer) to 1 (sold) or 2 (closed). FaultPoint calls stand between
 * a write and its commit.
 */
#include "server/store.h"

#include "datastore/faultpoint.h"
#include "model/bmerror.h"
#include "server/store_internal.h"
#include "server/storeformat.h"

#include <QDateTime>

namespace server {

using namespace storerows;

namespace {
// The order of these columns is the order of the indexes that CharacterFrom reads; change both
// together.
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
    // hardcore is stored as 0 or 1.
    c.hardcore = r[6].toLongLong() != 0;
    c.record = SplitRecord(r[7].toString());
    c.updated = r[8].toString();
    return c;
}

// where is appended after the join as it stands, so it carries the WHERE, ORDER BY and LIMIT, and
// params bind to its ? marks in order.
std::vector<CharacterRow> Characters(Connection& conn, const QString& where, const QVariantList& params) {
    std::vector<CharacterRow> out;
    const QueryResult q = conn.Query(QStringLiteral("SELECT ") + kCharacterColumns +
                                         QStringLiteral(" FROM characters c JOIN users u ON u.id = c.user_id ") + where,
                                     params);
    for (const auto& r : q.rows) out.push_back(CharacterFrom(r));
    return out;
}

// The LEFT JOIN keeps listings whose seller character is gone; coalesce gives such a listing the
// seller name ''. The column order matches the indexes read in Listings.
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
        // A listing with no buyer has a null buyer_id, which reads as 0.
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

// The trailing space lets a WHERE clause be appended directly.
const QString kUserSelect = QStringLiteral(
    "SELECT id, name, hash, real_name, email, age, bio, public, last_login FROM users ");

}  // namespace

QStringList Store::Open(const QString& path) {
    conn_.OpenUnkeyed(path, true);
    // WAL with full syncs: a commit is on disk before its answer goes out.
    conn_.Query(QStringLiteral("PRAGMA journal_mode=WAL"));
    conn_.Execute(QStringLiteral("PRAGMA synchronous=FULL"));
    const int format = storeformat::FormatOf(conn_);
    // A store from a newer server is refused before anything is written to it.
    if (format > storeformat::kFormat)
        throw BMError(1, QStringLiteral("the store was written by a newer server (format %1; this one knows up to %2)")
                             .arg(format)
                             .arg(storeformat::kFormat));
    QStringList notes;
    {
        // An earlier format's tables are made anew under their references:
        // they are checked once it is done.
        conn_.Execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        Transaction t(conn_);
        // Format 0 is a store with no tables yet; a store already at kFormat is neither created
        // nor upgraded.
        if (format == 0) storeformat::Create(conn_);
        else if (format < storeformat::kFormat) {
            storeformat::Upgrade(conn_, format);
            notes << QStringLiteral("store upgraded from format %1 to %2").arg(format).arg(storeformat::kFormat);
            // A store of this format was written with its references checked
            // all along: only one brought to it reads every row for them.
            if (const auto orphans = conn_.Query(QStringLiteral("PRAGMA foreign_key_check")).rows.size())
                notes << QStringLiteral("the store holds %1 rows whose references are missing").arg(orphans);
        }
        // Settling happens at every open, whatever the format, and inside the same transaction.
        notes << SettleAfterRestart();
        t.Commit();
    }
    conn_.Execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    return notes;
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
    // A taken name gives false before anything is inserted, and u.id stays as it was.
    if (Count(conn_, QStringLiteral("SELECT count(*) FROM users WHERE name = ?"), {u.name}) > 0) return false;
    conn_.Execute(QStringLiteral("INSERT INTO users(name, hash, real_name, email, age, bio, public) VALUES(?,?,?,?,?,?,?)"),
                  {u.name, u.hash, u.realName, u.email, u.age, u.bio, u.isPublic ? 1 : 0});
    // The new row's id is written back into the caller's row.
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
    // An empty list opens no transaction.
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
    // An id of 0 marks a new character and inserts it; any other id rewrites every column of that
    // row. An id with no row updates nothing, yet it is still returned.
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
    // When no character had that id, nothing is deleted and its listings are left alone.
    if (conn_.Execute(QStringLiteral("DELETE FROM characters WHERE id = ?"), {id}) == 0) return false;
    FaultPoint("DeleteCharacter.row");
    // The character's listings go in the same transaction, so they leave together with it.
    conn_.Execute(QStringLiteral("DELETE FROM listings WHERE seller_id = ?"), {id});
    t.Commit();
    return true;
}

std::vector<CharacterRow> Store::UserCharacters(qint64 userId) {
    return Characters(conn_, QStringLiteral("WHERE c.user_id = ? ORDER BY c.id"), {userId});
}

std::vector<CharacterRow> Store::TopCharacters(bool hardcore, int limit) {
    // This order is the one Ranking counts by, so a character's rank matches its place in this
    // list.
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
    // Counts the characters of the same mode that stand ahead: a higher level, then more exp, then
    // a lower id. For level 10, exp 500, id 7, the others (12, 0), (10, 600) and (10, 500, id 3)
    // are all ahead, so the rank is 4.
    return 1 + Count(conn_,
                     QStringLiteral("SELECT count(*) FROM characters WHERE hardcore = ? AND"
                                    " (level > ? OR (level = ? AND (exp > ? OR (exp = ? AND id < ?))))"),
                     {c.hardcore ? 1 : 0, c.level, c.level, c.exp, c.exp, c.id});
}

int Store::OpenListingCount(qint64 sellerId) {
    // Sold listings (state 1) count here along with those on offer; only closed ones do not.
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
    // A page below 1 counts as page 1. Page 3 at 20 a page gives offset 40, and the cast comes
    // before the multiply, so the product is worked out in 64 bits.
    const qint64 offset = static_cast<qint64>(qMax(page, 1) - 1) * perPage;
    return Listings(conn_,
                    QStringLiteral("WHERE l.state = 0 AND l.cat_num BETWEEN ? AND ? ORDER BY l.id DESC LIMIT ? OFFSET ?"),
                    {catLow, catHigh, perPage, offset});
}

bool Store::MarkSold(qint64 listingId, qint64 buyerId, const QString& when) {
    Transaction t(conn_);
    // Only a listing still on offer can be sold, so a second sale of the same listing changes no
    // row and gives false.
    const int n = conn_.Execute(QStringLiteral("UPDATE listings SET state = 1, sold = ?, buyer_id = ? WHERE id = ? AND state = 0"),
                                {when, buyerId, listingId});
    FaultPoint("MarkSold.row");
    t.Commit();
    return n == 1;
}

bool Store::CloseListing(qint64 listingId) {
    Transaction t(conn_);
    // A sold listing can still be closed; closing a closed or unknown one gives false.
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
    // Reading and deleting commit together, and the messages come back in the order they were
    // stored.
    const QueryResult q = conn_.Query(QStringLiteral("SELECT text FROM messages WHERE user_id = ? ORDER BY id"), {userId});
    for (const auto& r : q.rows) out << r[0].toString();
    // When the user has no messages, no delete is run.
    if (!out.isEmpty()) {
        FaultPoint("TakeMessages.read");
        conn_.Execute(QStringLiteral("DELETE FROM messages WHERE user_id = ?"), {userId});
    }
    t.Commit();
    return out;
}

}  // namespace server
