#pragma once
// The online service: accepts the game's connections, speaks the wire
// format of protocol/wire.h and answers every request of the game's online
// window from the store. Chat rooms and who is online live in memory only.
// The connections are onlineserver.cpp's; the requests' handlers stand by
// their kind in accounts.cpp, characters.cpp, chat.cpp, tradingpost.cpp and
// transfers.cpp.
#include "protocol/codes.h"
#include "protocol/wire.h"
#include "server/choices.h"
#include "server/hashworker.h"
#include "server/passwords.h"
#include "server/store.h"
#include "server/timersource.h"
#include "server/transferstates.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class BMError;
class QTcpServer;
class QTcpSocket;

namespace server {

namespace codes = wire::codes;

struct ServerOptions {
    QByteArray defaultKey = "Rk7qZ";
    HashCost hashCost = DefaultHashCost();
    // Password hashing runs on this many threads: every core but one by
    // default, so that a storm of logins leaves the event loop its core.
    int hashThreads = DefaultHashThreads();
    // The server program whose `--hash-worker` mode makes the hashes, one
    // worker process for each hashing thread; empty: the threads hash
    // themselves.
    QString hashWorkerProgram;
    // A connection that has not logged in this long after it came is closed;
    // one whose login is being checked then hears its answer first.
    int loginDeadlineMs = choices::kLoginDeadlineSeconds * 1000;
    // The time of the login deadlines, of the grace a closing connection
    // gets to read what it was sent and of a plain retrieval's reply on its
    // way, and the moment of the dates the server writes and of the ages it
    // goes by; the system's timers and clock when empty.
    std::shared_ptr<TimerSource> timers;
    // Silent connections (not logged in, no login being checked) that one
    // address may hold at once; a further one takes the place of the oldest.
    int unauthenticatedPerAddress = choices::kUnauthenticatedPerAddress;
    // Where log lines go; standard output when empty.
    std::function<void(const QString&)> log;
};

class OnlineServer : public QObject {
    Q_OBJECT
public:
    OnlineServer(Store& store, ServerOptions options, QObject* parent = nullptr);
    ~OnlineServer() override;

    bool Listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 Port() const;
    // A clean stop: stops listening and closes every connection but those
    // with a plain retrieval's reply on its way, whose outcomes are awaited
    // and written for up to choices::kStopOutcomeSeconds; then done runs.
    // Each transfer whose outcome could not be written is logged, named.
    void Stop(std::function<void()> done);
    // Closes every connection and stops listening, at once: what Stop would
    // have waited for is settled from what is known now.
    void Shutdown();

    int ConnectionCount() const { return static_cast<int>(clients_.size()); }
    int LoggedInCount() const { return static_cast<int>(online_.size()); }
    // Silent connections of every address: open, not logged in, and no login
    // being checked.
    int UnauthenticatedCount() const;
    int HashThreads() const { return pool_.maxThreadCount(); }
    // Connections whose login or registration is being checked.
    int CheckingCount() const;
    HashWorkers& Hashers() { return *hashers_; }

private:
    struct Client;
    struct Room {
        QString name;
        std::vector<quint64> members;  // in the order they joined
    };
    using Handler = void (OnlineServer::*)(Client&, const QStringList&);

    void Accept();
    void Read(Client& c);
    void Process(Client& c);
    void Handle(Client& c, const QByteArray& message);
    void Drop(Client& c, const QString& why);
    // Aborts the connection from the event loop, unread output and all.
    void CloseSoon(Client& c, const QString& why);
    void Gone(quint64 id);
    // The connection no longer holds one of its address's places for silent
    // connections: it logged in, its login is being checked, or it goes.
    void Authenticated(Client& c);
    // The connection holds one of its address's places, the oldest holder
    // making room when they are taken.
    void TakePlace(Client& c);
    // Right after the accept: a connection that brought no bytes is silent.
    void FirstLook(Client& c);
    static bool HasUnread(const Client& c);
    // All the connection sent is read: one not logged in and with no login
    // being checked is silent, and takes a place; or is closed, when its
    // deadline passed while its login was checked.
    void Settle(Client& c);
    void LoginDeadline(quint64 id);
    static QString PlaceOf(const QHostAddress& address);
    void Log(const QString& line) const;

    void Send(Client& c, int code, const QStringList& fields);
    // A message the peer did not ask for: held back while the peer cannot
    // yet read the session key.
    void SendUnasked(Client& c, int code, const QStringList& fields);
    // An unasked message framed once for many peers.
    void SendUnaskedFramed(Client& c, const QByteArray& plain);
    void Write(Client& c, const QByteArray& plain);
    // What a turn of the event loop wrote to a connection goes out in one
    // piece, when the next turn begins (or before the connection closes).
    void FlushOutput(Client& c);
    void FlushAllOutput();
    // Runs work on the hashing threads; then continues on this thread while
    // the connection still exists. The connection reads nothing meanwhile.
    // A store error in done refuses request `code`.
    void OffThread(Client& c, int code, std::function<void()> work, std::function<void(Client&)> done);
    // Answers a request the store could not serve with its refusal, and
    // logs the cause.
    void Refuse(Client& c, int code, const QStringList& request, const BMError& cause);

    Client* ClientById(quint64 id);
    Client* ClientOfUser(qint64 userId);
    std::optional<CharacterRow> OwnCharacter(const Client& c, qint64 onlineId);
    void LeaveRoom(Client& c);
    void JoinRoom(Client& c, qint64 roomId);
    QStringList CharacterTriples(const std::vector<CharacterRow>& rows) const;
    // Now on options_.timers' clock, and as the dates of the store read.
    QDateTime Utc() const { return options_.timers->Utc(); }
    QString Now() const;
    // What a room or a login changes: the cached lists are made again on
    // the next request.
    void RoomsChanged() { roomList_.reset(); }
    void OnlineChanged() { usersOnline_.reset(); }

    // A login whose password was right waits here for its date to be
    // written: the logins of one turn of the event loop share one
    // transaction, and each reply goes out after it is on disk.
    struct PendingLogin {
        quint64 clientId = 0;
        UserRow user;
        QString character;
    };
    void WriteLoginDates();
    void FinishLogin(Client& c, const UserRow& user, const QString& character,
                     const std::vector<CharacterRow>& top);

    void Login(Client&, const QStringList&);
    void NewUser(Client&, const QStringList&);
    void UploadCharacter(Client&, const QStringList&);
    void OwnUserInfo(Client&, const QStringList&);
    void EditUser(Client&, const QStringList&);
    void UserCharacters(Client&, const QStringList&);
    void PlayerRecord(Client&, const QStringList&);
    void TopPlayers(Client&, const QStringList&);
    void RemovePlayer(Client&, const QStringList&);
    void SearchUsers(Client&, const QStringList&);
    void ViewUser(Client&, const QStringList&);
    void SearchPlayers(Client&, const QStringList&);
    void UsersOnline(Client&, const QStringList&);
    void PrivateMessage(Client&, const QStringList&);
    void ListRooms(Client&, const QStringList&);
    void CreateRoom(Client&, const QStringList&);
    void JoinRoomRequest(Client&, const QStringList&);
    void LeaveRoomRequest(Client&, const QStringList&);
    void RoomUsers(Client&, const QStringList&);
    void SayLine(Client&, const QStringList&);
    void TradeSubmit(Client&, const QStringList&);
    void TradeOwnListings(Client&, const QStringList&);
    void TradeWeapons(Client&, const QStringList&);
    void TradeArmor(Client&, const QStringList&);
    void TradePage(Client&, const QStringList&, int code, qint64 catLow, qint64 catHigh);
    void TradeReclaim(Client&, const QStringList&);
    void TradeBuy(Client&, const QStringList&);
    void TransferUpload(Client&, const QStringList&);
    void TransferCheck(Client&, const QStringList&);
    void TransferRetrieve(Client&, const QStringList&);
    void TransferStatus(Client&, const QStringList&);
    void TransferRetrieveKept(Client&, const QStringList&);
    void TransferConfirm(Client&, const QStringList&);
    // The peer has not closed its end, as far as the kernel knows.
    static bool StillOpen(const Client& c);

    static transfers::Stage WaitingStage(const std::optional<Store::WaitingTransfer>& w);
    // The reply of a plain retrieval (request 38, which has no confirm) on
    // its way: the transfer goes to it once the peer has acknowledged every
    // byte of it and the store has taken that; it waits on when the
    // connection ends before, the deadline passes or the server stops (which
    // end the connection). Its own descriptor of the connection keeps the
    // kernel's counts past the socket's close.
    struct PlainReply {
        qint64 userId = 0;
        QString userName;
        qint64 number = 0;
        qint64 handOut = 0;
        quint64 clientId = 0;  // 0 once the connection is gone here
        int fd = -1;           // -1 once the connection is reset
        quint64 end = 0;       // where it ends in all the connection sent
        bool lost = false;     // the connection went with some of it unsent
        bool overdue = false;  // the deadline passed
        bool stopDue = false;  // the stop's time for outcomes passed
        bool failed = false;   // the store could not take its outcome: tried again
        std::optional<transfers::Event> outcome;  // once known
    };
    // bytes: the reply's size, which its deadline grows with.
    void StartPlainReply(Client& c, qint64 number, qint64 handOut, int fd, quint64 end, quint64 bytes);
    // Settles the reply by the table once its outcome is known.
    void CheckPlainReply(qint64 handOut);
    void PollPlainReply(qint64 handOut);
    // The connection goes; its reply, if one is on its way, is settled
    // without it.
    void PlainReplyGone(Client& c);
    // Outcomes the store could not take, tried again for the user.
    void RetryPlainReplies(qint64 userId);
    // Resets the reply's connection, so that the rest of it never arrives.
    void CutOff(PlainReply& p);
    void ForgetPlainReply(qint64 handOut);
    // The stop ends with the outcome of the reply not written: the log names
    // its transfer.
    void LeftWaiting(PlainReply& p, const QString& cause);
    void FinishStop();

    Store& store_;
    ServerOptions options_;
    QString dummyHash_;  // checked for unknown users, so they take as long as known ones
    QTcpServer* listener_ = nullptr;
    quint64 nextClient_ = 1;
    qint64 nextRoom_ = 1;
    // Looked up for every member a line goes to: hashed, not ordered.
    std::unordered_map<quint64, std::unique_ptr<Client>> clients_;
    std::map<qint64, quint64> online_;  // user id -> connection
    std::map<QString, std::set<quint64>> unauthenticated_;  // peer address -> its silent connections, oldest first
    std::map<qint64, Room> rooms_;
    std::optional<QByteArray> roomList_;     // reply 15, framed
    std::optional<QByteArray> usersOnline_;  // reply 13, framed
    std::vector<PendingLogin> pendingLogins_;
    bool loginWriteDue_ = false;
    std::vector<quint64> outputDue_;  // connections with output of this turn
    std::map<qint64, PlainReply> plainReplies_;  // by hand-out
    bool stopping_ = false;
    std::function<void()> stopDone_;
    bool outputFlushQueued_ = false;
    std::unique_ptr<HashWorkers> hashers_;  // outlives the pool's jobs
    QThreadPool pool_;  // last: its jobs finish before the rest goes
};

}  // namespace server
