#pragma once
// The server's persistent store: accounts, characters online, the transfer
// slot of each user, the trading post's listings and private messages that
// wait for a user who is away. One SQLite file (not encrypted); every change
// is one transaction, so a crash leaves each change done or not done.
#include "datastore/connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace server {

struct UserRow {
    qint64 id = 0;
    QString name;
    QString hash;  // Argon2id, salt and parameters inside
    QString realName, email, age, bio;
    bool isPublic = false;
    QString lastLogin;
};

// A character online. record holds the fields of its upload record from the
// name on (field 3 of the request to the end, without "EOF").
struct CharacterRow {
    qint64 id = 0;
    qint64 userId = 0;
    QString owner;
    QString name;
    qint64 level = 0;
    qint64 exp = 0;
    bool hardcore = false;
    QStringList record;
    QString updated;
};

enum class ListingState { Unsold = 0, Sold = 1, Closed = 2 };

struct ListingRow {
    qint64 id = 0;
    qint64 sellerId = 0;  // the selling character's online id
    QString sellerName;
    qint64 typeNum = 0, prefixNum = 0, suffixNum = 0, useCharge = 0;
    qint64 price = 0;
    qint64 catNum = 0;
    QString notes;
    QString posted;
    ListingState state = ListingState::Unsold;
    QString sold;  // date sold, empty while unsold
    qint64 buyerId = 0;  // the buying character's online id, 0 while unsold
};

class Store {
public:
    // Opens the file (made when missing) and brings its tables up. A plain
    // hand-out whose answer was still going out when the server ended is
    // settled here: as arrived when all of it was with the kernel (which
    // sends it on after the process ends), else as not arrived.
    void Open(const QString& path);
    void Close() { conn_.Close(); }
    Connection& Conn() { return conn_; }

    // Accounts. CreateUser gives false when the name is taken.
    std::optional<UserRow> UserByName(const QString& name);
    std::optional<UserRow> UserById(qint64 id);
    bool CreateUser(UserRow& user);
    void UpdateUser(const UserRow& user);
    // The login date of many users at once, in one transaction.
    void SetLastLogins(const std::vector<qint64>& userIds, const QString& when);
    QStringList SearchUsers(const QString& part, int limit);

    // Characters online, ranked by level, then experience, then age online.
    std::optional<CharacterRow> Character(qint64 id);
    int CharacterCount(qint64 userId);
    // Stores a new character (id 0: a new id is drawn) or replaces one.
    qint64 SaveCharacter(const CharacterRow& row);
    // Removes the character and every listing it has on the trading post.
    bool DeleteCharacter(qint64 id);
    std::vector<CharacterRow> UserCharacters(qint64 userId);
    std::vector<CharacterRow> TopCharacters(bool hardcore, int limit);
    std::vector<CharacterRow> SearchCharacters(const QString& part, int limit);
    int Ranking(const CharacterRow& row);

    // The one character a user may have waiting for transfer. record holds
    // the upload record from its online id on, as it came. Every transfer
    // stored is numbered and its digest kept (transfer::Digest of the
    // record), also after it was handed out, so that a game whose answer was
    // lost can ask whether its transfer arrived.
    struct WaitingTransfer {
        qint64 number = 0;
        QString digest;
        QStringList record;
    };
    bool HasTransfer(qint64 userId);
    bool PutTransfer(qint64 userId, const QStringList& record, const QString& when);
    std::optional<WaitingTransfer> Transfer(qint64 userId);
    // A transfer of the user with that digest and a number above `after` was stored.
    bool TransferStored(qint64 userId, const QString& digest, qint64 after);

    // Each hand-out of a waiting transfer is noted, with a number of its
    // own, before it goes out. A transfer goes to one hand-out only: the
    // first kept one (request 40) to be confirmed, or a plain one (request
    // 38, which has no confirm) once its peer has acknowledged its answer.
    // A confirm given the token of an earlier server's hand-out (no
    // hand-out number) is noted as one of its own kind when it releases the
    // transfer. Once a transfer is settled, only the hand-out it went to
    // keeps its row.
    enum class HandOut { Kept = 0, Plain = 1, Earlier = 2 };
    // A kept hand-out: `reuse` again (nothing written) while it is still one
    // of the transfer's, else a new one. The transfer holds choices::
    // kKeptHandOutsMax of them at most: with every place taken the oldest is
    // withdrawn to make room once it is choices::kKeptHandOutAgeMinutes old
    // at `when`; before that nothing is written, and 0 comes back with
    // *refusedUntil the moment it will be.
    qint64 NoteKeptHandOut(qint64 userId, qint64 number, const QDateTime& when, qint64 reuse = 0,
                           QDateTime* refusedUntil = nullptr);
    // A plain hand-out, unless a kept one younger than choices::
    // kKeptHandOutAgeMinutes at `when` holds the transfer: then nothing is
    // written and 0 comes back. Kept ones of age are withdrawn for it.
    // inKernel: its answer goes to the kernel whole as it is sent (no output
    // waits at the server before it); it counts so until PlainInKernel says
    // otherwise.
    qint64 NotePlainHandOut(qint64 userId, qint64 number, const QDateTime& when, bool inKernel);
    enum class Confirm {
        Released,      // this hand-out holds the transfer: released now, or by its earlier confirm
        Elsewhere,     // another hand-out holds it
        Withdrawn,     // this one was withdrawn, unconfirmed, for newer ones or a plain one
        NotIssued,     // no such hand-out of this user's
        PlainOnItsWay  // a plain hand-out's answer is still going out: ask again
    };
    Confirm ConfirmHandOut(qint64 userId, qint64 number, const QString& digest, qint64 handOut, const QDateTime& when);
    // The plain hand-out's answer has arrived: the transfer is its. False
    // when it no longer waited.
    bool ReleaseTransfer(qint64 userId, qint64 number, qint64 handOut);
    // Whether all of a plain hand-out's answer is with the kernel: what a
    // store opened after a crash goes by (see Open).
    void PlainInKernel(qint64 handOut, bool inKernel);
    // The plain hand-out's answer did not arrive: its row goes, the transfer
    // waits on.
    void DropHandOut(qint64 handOut);
    // A plain hand-out of the transfer whose answer is still going out.
    bool PlainOnItsWay(qint64 number);

    // Trading post.
    int OpenListingCount(qint64 sellerId);
    qint64 AddListing(const ListingRow& row);
    std::optional<ListingRow> Listing(qint64 id);
    std::vector<ListingRow> OwnListings(qint64 sellerId);
    // A page (from 1) of unsold listings whose category lies in [catLow, catHigh].
    std::vector<ListingRow> ListingPage(qint64 catLow, qint64 catHigh, int page, int perPage);
    // Unsold -> sold; false when it was not unsold any more.
    bool MarkSold(qint64 listingId, qint64 buyerId, const QString& when);
    // Unsold or sold -> closed (the item taken back or its price paid out);
    // false when it was closed already.
    bool CloseListing(qint64 listingId);

    // Private messages waiting for a user who is away.
    int StoredMessageCount(qint64 userId);
    void StoreMessage(qint64 userId, const QString& text, const QString& when);
    // Every waiting message, oldest first, removed in the same transaction.
    QStringList TakeMessages(qint64 userId);

private:
    Connection conn_;
};

}  // namespace server
