#pragma once
// The server's persistent store: accounts, characters online, the transfer
// slot of each user, the trading post's listings and private messages that
// wait for a user who is away. One SQLite file (not encrypted); every change
// is one transaction, so a crash leaves each change done or not done.
#include "datastore/connection.h"
#include "server/transferstates.h"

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
    // Opens the file (made when missing) and brings it to this server's
    // format, step by step from the one that wrote it (storeformat.cpp).
    // What it finds that the log must tell comes back, a line each: a plain
    // hand-out whose reply was going out when the server ended did not
    // surely arrive, so its transfer waits on.
    QStringList Open(const QString& path);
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

    // Transfers of a character between installations (store_transfers.cpp):
    // every transfer stored is numbered and its digest kept (transfer::Digest
    // of the record), also after it went, so that a game whose answer was
    // lost can ask whether its transfer arrived. Each hand-out of one is
    // noted, with a number of its own, before it goes out, and keeps its row
    // and stage for good; only a plain hand-out that did not arrive leaves
    // none. Where each stands is transfers::Stage and HandOutStage; what may
    // change it is the table of server/transferstates.h, which the server's
    // handlers follow.
    enum class HandOut { Kept = 0, Plain = 1, Earlier = 2 };
    struct OpenHandOut {
        qint64 id = 0;
        qint64 handedAt = 0;  // seconds since 1970 (UTC); 0 when not known
    };
    // The user's transfer that has not gone yet. record holds the upload
    // record from its online id on, as it came.
    struct WaitingTransfer {
        qint64 number = 0;
        QString digest;
        QStringList record;
        transfers::Stage stage = transfers::Stage::Waiting;
        std::vector<OpenHandOut> kept;  // its open kept hand-outs, oldest first
    };
    bool HasTransfer(qint64 userId);
    bool PutTransfer(qint64 userId, const QStringList& record, const QString& when);
    std::optional<WaitingTransfer> Transfer(qint64 userId);
    // A transfer of the user with that digest and a number above `after` was stored.
    bool TransferStored(qint64 userId, const QString& digest, qint64 after);

    // What a confirm's token names: the stage of the user's transfer it
    // names (None: no such transfer), and of its kept hand-out, when the
    // token names one of the transfer's.
    struct TokenStanding {
        transfers::Stage stage = transfers::Stage::None;
        bool namesOne = false;
        transfers::HandOutStage handOut = transfers::HandOutStage::Open;
        // Stored by a server before hand-outs were noted, and never handed
        // out by this one: a token of the earlier form may name it.
        bool earlier = false;
    };
    TokenStanding Standing(qint64 userId, qint64 number, const QString& digest, qint64 handOut);

    // The writes of the table's steps, each one transaction; the id of a
    // hand-out noted.
    // NoteKept: forOldest withdraws the oldest open one first.
    qint64 NoteKeptHandOut(qint64 userId, qint64 number, const QDateTime& when, bool forOldest = false);
    // Every open kept hand-out is withdrawn, then the plain one noted.
    qint64 NotePlainHandOut(qint64 userId, qint64 number, const QDateTime& when);
    // The transfer goes to the hand-out (open kept, or plain on its way); its
    // other open ones are lost. False when it could not (it had gone).
    bool Release(qint64 number, qint64 handOut);
    // It goes to a token of the earlier form, noted as a hand-out of that kind.
    bool ReleaseToEarlier(qint64 userId, qint64 number, const QDateTime& when);
    // The plain hand-out did not arrive, or may not have: its row goes and
    // the transfer waits on.
    void DropPlainHandOut(qint64 number, qint64 handOut);

    transfers::Stage StageOf(qint64 number);
    struct HandOutRow {
        qint64 id = 0;
        HandOut kind = HandOut::Kept;
        transfers::HandOutStage stage = transfers::HandOutStage::Open;
        qint64 handedAt = 0;
    };
    std::vector<HandOutRow> HandOuts(qint64 number);
    // The hand-out a settled transfer went to; 0 while it has gone to none
    // (and for one an earlier server let go without noting to whom).
    qint64 SettledTo(qint64 number);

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
    // The restart's step for every transfer whose plain reply was going out
    // when the server ended: a line each for the log.
    QStringList SettleAfterRestart();

    Connection conn_;
};

}  // namespace server
