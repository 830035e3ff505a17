#include "server/onlineserver.h"

#include "model/bmerror.h"
#include "server/choices.h"
#include "server/firstrequest.h"
#include "server/onlineclient.h"
#include "protocol/transfer.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace server {

namespace {
constexpr int kReadChunk = 64 * 1024;
constexpr int kCloseGraceMs = 5000;
constexpr int kListenBacklog = 4096;  // the kernel holds it to its own limit

// The game's own transfer requests are refused with their "ask again".
static_assert(std::string_view(codes::Find(codes::kTransferStatus)->refusal) == transfer::kNotNow &&
              std::string_view(codes::Find(codes::kTransferRetrieveKept)->refusal) == transfer::kNotNow &&
              std::string_view(codes::Find(codes::kTransferConfirm)->refusal) == transfer::kNotNow);

// The answer to a request the store could not serve, as the reply table
// says: its reply's refusal marker and what follows it. Nothing for a
// request with no reply of its own.
std::optional<QStringList> StoreRefusal(int code, const QStringList& request) {
    const codes::CodeInfo* row = codes::Find(code);
    if (!row || !row->refusal) return std::nullopt;
    QStringList answer{QString::fromLatin1(row->refusal)};
    switch (row->follows) {
    case codes::Follows::Nothing: break;
    case codes::Follows::Asked: answer << request.value(1); break;
    case codes::Follows::Cause:
        if (code == codes::kLogin)
            answer << QString::fromLatin1(choices::kLoginUnavailable);
        else if (code == codes::kPrivateMessage)
            answer << QString::fromLatin1(choices::kMessageNotStored).arg(request.value(1));
        else
            answer << QString::fromLatin1(choices::kStoreRefused);
        break;
    }
    return answer;
}
}  // namespace

OnlineServer::OnlineServer(Store& store, ServerOptions options, QObject* parent)
    : QObject(parent), store_(store), options_(std::move(options)) {
    pool_.setMaxThreadCount(qMax(1, options_.hashThreads));
    if (!options_.timers) options_.timers = std::make_shared<SystemTimers>();
    hashers_ = std::make_unique<HashWorkers>(options_.hashWorkerProgram, pool_.maxThreadCount());
    // Reports come from the hash threads; the log is written on the server's.
    hashers_->SetReport([this](const QString& line) {
        QMetaObject::invokeMethod(this, [this, line] { Log(line); }, Qt::QueuedConnection);
    });
    dummyHash_ = HashPassword(QStringLiteral("no such user"), options_.hashCost);
}

OnlineServer::~OnlineServer() {
    pool_.waitForDone();
    Shutdown();
}

void OnlineServer::Log(const QString& line) const {
    if (options_.log) {
        options_.log(line);
        return;
    }
    const QByteArray b = (QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + line).toLocal8Bit();
    std::fprintf(stdout, "%s\n", b.constData());
    std::fflush(stdout);
}

QString OnlineServer::Now() const { return Utc().toString(QString::fromLatin1(choices::kDateFormat)); }

bool OnlineServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
    if (!listener_) {
        listener_ = new QTcpServer(this);
        // A storm of connections at once must wait in the kernel's queue:
        // past the default 50 the kernel drops them, and each peer tries
        // again only a second or more later.
        listener_->setListenBacklogSize(kListenBacklog);
        connect(listener_, &QTcpServer::newConnection, this, &OnlineServer::Accept);
    }
    if (listener_->listen(address, port)) return true;
    if (error) *error = listener_->errorString();
    return false;
}

quint16 OnlineServer::Port() const { return listener_ ? listener_->serverPort() : 0; }

void OnlineServer::Shutdown() {
    if (listener_) listener_->close();
    // A stop whose time has not come, or none at all: what a plain
    // retrieval's peer has acknowledged so far decides now.
    if (!plainReplies_.empty()) {
        stopping_ = true;
        FinishStop();
    }
    std::vector<quint64> ids;
    for (const auto& [id, c] : clients_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());  // oldest first, as they came
    for (quint64 id : ids) {
        if (Client* c = ClientById(id)) {
            c->socket->abort();
            Gone(id);
        }
    }
}

void OnlineServer::Accept() {
    while (QTcpSocket* s = listener_->nextPendingConnection()) {
        auto c = std::make_unique<Client>();
        c->id = nextClient_++;
        c->socket = s;
        s->setParent(this);
        // Bounded buffering: a peer that sends faster than it is served
        // waits in the kernel's window, not in our memory.
        s->setReadBufferSize(4 * kReadChunk);
        c->peer = QStringLiteral("%1:%2").arg(s->peerAddress().toString()).arg(s->peerPort());
        c->address = PlaceOf(s->peerAddress());
        c->rx.SetKey(options_.defaultKey);
        c->sendKey = options_.defaultKey;
        const quint64 id = c->id;
        connect(s, &QTcpSocket::readyRead, this, [this, id] {
            if (Client* cl = ClientById(id)) Read(*cl);
        });
        connect(s, &QTcpSocket::disconnected, this, [this, id] { Gone(id); });
        connect(s, &QTcpSocket::bytesWritten, this, [this, id] {
            if (Client* cl = ClientById(id); cl && cl->plainHandOut) CheckPlainReply(cl->plainHandOut);
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError) return;
            if (Client* cl = ClientById(id)) Log(QStringLiteral("connection %1: %2").arg(id).arg(cl->socket->errorString()));
        });
        Log(QStringLiteral("connection %1 from %2").arg(id).arg(c->peer));
        clients_[id] = std::move(c);
        if (s->state() != QAbstractSocket::ConnectedState) {
            Gone(id);
            continue;
        }
        // Peers that never log in must not fill the server: each address
        // holds a few places for silent connections, and each connection
        // has a deadline to log in. Whether it is silent is seen once what
        // came with it has been read: a burst of logins accepted together
        // must not push each other out.
        QMetaObject::invokeMethod(this, [this, id] {
            if (Client* cl = ClientById(id)) FirstLook(*cl);
        }, Qt::QueuedConnection);
        options_.timers->After(qMax(1, options_.loginDeadlineMs), this, [this, id] { LoginDeadline(id); });
    }
}

QString OnlineServer::PlaceOf(const QHostAddress& address) {
    // An IPv4 peer on a dual-stack socket is the same address as on an IPv4 one.
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : address.toString();
}

int OnlineServer::UnauthenticatedCount() const {
    int n = 0;
    for (const auto& [address, held] : unauthenticated_) n += static_cast<int>(held.size());
    return n;
}

int OnlineServer::CheckingCount() const {
    int n = 0;
    for (const auto& [id, c] : clients_) n += c->busy && !c->userId ? 1 : 0;
    return n;
}

void OnlineServer::Authenticated(Client& c) {
    if (!c.unauthenticated) return;
    c.unauthenticated = false;
    auto it = unauthenticated_.find(c.address);
    if (it == unauthenticated_.end()) return;
    it->second.erase(c.id);
    if (it->second.empty()) unauthenticated_.erase(it);
}

void OnlineServer::TakePlace(Client& c) {
    if (c.unauthenticated || c.closing) return;
    const auto bound = static_cast<std::size_t>(qMax(1, options_.unauthenticatedPerAddress));
    // A newcomer is never refused for the places its address's other peers
    // hold: behind one address (a shared router, a carrier's NAT) honest
    // players share them with whatever sits there silent.
    for (;;) {
        auto it = unauthenticated_.find(c.address);
        if (it == unauthenticated_.end() || it->second.size() < bound) break;
        Client* oldest = ClientById(*it->second.begin());
        if (!oldest) {
            it->second.erase(it->second.begin());
            continue;
        }
        Authenticated(*oldest);
        if (HasUnread(*oldest)) continue;  // it has spoken meanwhile: Process settles it
        Send(*oldest, codes::kNotice, {QString::fromLatin1(choices::kTooManyUnauthenticated)});
        Drop(*oldest, QStringLiteral("a newer connection from %1 takes its place").arg(c.address));
    }
    unauthenticated_[c.address].insert(c.id);
    c.unauthenticated = true;
}

bool OnlineServer::HasUnread(const Client& c) {
    if (c.socket->bytesAvailable() > 0) return true;
    // Bytes the kernel holds and the socket has not fetched yet.
    int inKernel = 0;
    return ioctl(static_cast<int>(c.socket->socketDescriptor()), FIONREAD, &inKernel) == 0 && inKernel > 0;
}

void OnlineServer::FirstLook(Client& c) {
    // Bytes already here are read soon, and Process settles the connection
    // then; only a connection that brought nothing is silent now.
    if (!HasUnread(c)) Settle(c);
}

void OnlineServer::Settle(Client& c) {
    if (c.userId || c.closing || c.busy || c.unauthenticated) return;
    if (c.deadlinePassed) {
        Send(c, codes::kNotice, {QString::fromLatin1(choices::kLoginTooLate)});
        Drop(c, QStringLiteral("no login within the deadline"));
        return;
    }
    TakePlace(c);
}

void OnlineServer::LoginDeadline(quint64 id) {
    Client* c = ClientById(id);
    if (!c || c->userId || c->closing) return;
    // A login being checked, or come and not yet read, is not cut off: its
    // answer comes first.
    if (c->busy || HasUnread(*c)) {
        c->deadlinePassed = true;
        return;
    }
    Send(*c, codes::kNotice, {QString::fromLatin1(choices::kLoginTooLate)});
    Drop(*c, QStringLiteral("no login within the deadline"));
}

OnlineServer::Client* OnlineServer::ClientById(quint64 id) {
    auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : it->second.get();
}

OnlineServer::Client* OnlineServer::ClientOfUser(qint64 userId) {
    auto it = online_.find(userId);
    return it == online_.end() ? nullptr : ClientById(it->second);
}

void OnlineServer::Read(Client& c) {
    const quint64 id = c.id;
    // What the peer sends carries its acknowledgement of what it was sent.
    if (c.plainHandOut) CheckPlainReply(c.plainHandOut);
    Client* cl = ClientById(id);
    if (!cl || cl->busy || cl->closing) return;
    Process(*cl);
}

void OnlineServer::Process(Client& c) {
    const quint64 id = c.id;
    for (;;) {
        Client* cl = ClientById(id);
        if (!cl || cl->busy || cl->closing) return;
        if (auto item = cl->rx.Next()) {
            if (item->kind == wire::Receiver::Kind::TooLong) {
                Drop(*cl, QStringLiteral("message over the size limit"));
                return;
            }
            cl->heardWhole = true;
            Handle(*cl, item->text);
            continue;
        }
        // Until its first whole message a connection's bytes are read with
        // the default key. A game whose connection key differs sends what
        // reads as no request here, and could not read an answer either: it
        // is closed at once, so that its player learns it now rather than
        // at the login deadline.
        if (!cl->userId && !cl->heardWhole && !FirstRequestReadable(cl->rx.Partial(), !HasUnread(*cl))) {
            Drop(*cl, QStringLiteral("what it sent does not read under the connection key (the game's key differs?)"));
            return;
        }
        if (cl->rx.Pending() > wire::kMaxMessageBytes) {
            Drop(*cl, QStringLiteral("message over the size limit"));
            return;
        }
        if (cl->socket->bytesAvailable() <= 0) return Settle(*cl);
        cl->rx.Feed(cl->socket->read(kReadChunk));
    }
}

void OnlineServer::Handle(Client& c, const QByteArray& message) {
    static const std::map<int, std::pair<Handler, bool>> routes = {
        {codes::kLogin, {&OnlineServer::Login, false}},
        {codes::kNewUser, {&OnlineServer::NewUser, false}},
        {codes::kUploadCharacter, {&OnlineServer::UploadCharacter, true}},
        {codes::kOwnUserInfo, {&OnlineServer::OwnUserInfo, true}},
        {codes::kEditUser, {&OnlineServer::EditUser, true}},
        {codes::kUserCharacters, {&OnlineServer::UserCharacters, true}},
        {codes::kPlayerRecord, {&OnlineServer::PlayerRecord, true}},
        {codes::kTopPlayers, {&OnlineServer::TopPlayers, true}},
        {codes::kRemovePlayer, {&OnlineServer::RemovePlayer, true}},
        {codes::kSearchUsers, {&OnlineServer::SearchUsers, true}},
        {codes::kViewUser, {&OnlineServer::ViewUser, true}},
        {codes::kSearchPlayers, {&OnlineServer::SearchPlayers, true}},
        {codes::kUsersOnline, {&OnlineServer::UsersOnline, true}},
        {codes::kPrivateMessage, {&OnlineServer::PrivateMessage, true}},
        {codes::kListRooms, {&OnlineServer::ListRooms, true}},
        {codes::kCreateRoom, {&OnlineServer::CreateRoom, true}},
        {codes::kJoinRoom, {&OnlineServer::JoinRoomRequest, true}},
        {codes::kLeaveRoom, {&OnlineServer::LeaveRoomRequest, true}},
        {codes::kRoomUsers, {&OnlineServer::RoomUsers, true}},
        {codes::kChatLine, {&OnlineServer::SayLine, true}},
        {codes::kTradeSubmit, {&OnlineServer::TradeSubmit, true}},
        {codes::kTradeOwnListings, {&OnlineServer::TradeOwnListings, true}},
        {codes::kTradeWeapons, {&OnlineServer::TradeWeapons, true}},
        {codes::kTradeArmor, {&OnlineServer::TradeArmor, true}},
        {codes::kTradeReclaim, {&OnlineServer::TradeReclaim, true}},
        {codes::kTradeBuy, {&OnlineServer::TradeBuy, true}},
        {codes::kTransferUpload, {&OnlineServer::TransferUpload, true}},
        {codes::kTransferCheck, {&OnlineServer::TransferCheck, true}},
        {codes::kTransferRetrieve, {&OnlineServer::TransferRetrieve, true}},
        {codes::kTransferStatus, {&OnlineServer::TransferStatus, true}},
        {codes::kTransferRetrieveKept, {&OnlineServer::TransferRetrieveKept, true}},
        {codes::kTransferConfirm, {&OnlineServer::TransferConfirm, true}},
    };
    const wire::Fields fields(message);
    const int code = fields.Code();
    const auto route = routes.find(code);
    if (route == routes.end()) {
        Log(QStringLiteral("connection %1: unknown request ignored").arg(c.id));
        return;
    }
    const bool loggedIn = c.userId != 0;
    // A stopping server awaits what it has sent; it takes nothing new.
    if (stopping_) return;
    if (route->second.second && !loggedIn) {
        Log(QStringLiteral("connection %1: request %2 before login ignored").arg(c.id).arg(code));
        return;
    }
    QStringList all;
    for (int i = 1; i <= fields.Count(); ++i) all << fields.Text(i);
    const quint64 id = c.id;
    if (loggedIn) RetryPlainReplies(c.userId);
    if (!ClientById(id)) return;
    try {
        (this->*route->second.first)(c, all);
    } catch (const BMError& e) {
        // The store failed (a full disk): every change is one transaction,
        // so nothing of the request is stored. It is refused and the
        // connection goes on.
        if (Client* cl = ClientById(id)) Refuse(*cl, code, all, e);
    } catch (const std::exception& e) {
        Log(QStringLiteral("connection %1: error on request %2: %3").arg(id).arg(code).arg(QString::fromLocal8Bit(e.what())));
        if (Client* cl = ClientById(id)) Drop(*cl, QStringLiteral("internal error"));
        return;
    }
    // The first request under the session key: the peer reads with it now.
    Client* cl = ClientById(id);
    if (cl && loggedIn && cl->awaitingFirst && !cl->closing) {
        cl->awaitingFirst = false;
        const QList<QByteArray> held = std::exchange(cl->deferred, {});
        cl->deferredBytes = 0;
        for (const QByteArray& m : held) Write(*cl, m);
        try {
            for (const QString& text : store_.TakeMessages(cl->userId)) Send(*cl, codes::kPrivateMessage, {text});
        } catch (const BMError& e) {
            // They stay waiting, for the next login.
            Log(QStringLiteral("connection %1: store error on the waiting messages: %2").arg(id).arg(e.Description()));
        }
    }
}

void OnlineServer::Refuse(Client& c, int code, const QStringList& request, const BMError& cause) {
    Log(QStringLiteral("connection %1: store error on request %2, refused: %3")
            .arg(c.id)
            .arg(code)
            .arg(cause.Description()));
    if (c.closing) return;
    if (const auto refusal = StoreRefusal(code, request)) Send(c, code, *refusal);
}

void OnlineServer::Write(Client& c, const QByteArray& plain) {
    if (c.closing) return;
    wire::ScrambleOnto(c.sendKey, plain, c.output);
    if (!c.outputDue) {
        c.outputDue = true;
        outputDue_.push_back(c.id);
        if (!outputFlushQueued_) {
            outputFlushQueued_ = true;
            QMetaObject::invokeMethod(this, [this] { FlushAllOutput(); }, Qt::QueuedConnection);
        }
    }
    // What waits in the socket's buffer is added when the turn's output
    // goes there.
    if (c.output.size() > choices::kSendBacklogMax) CloseSoon(c, QStringLiteral("peer reads too slowly"));
}

// The socket's own buffer would take every piece of output first and be
// flushed from a notifier the event loop switches on and off again: at
// thousands of connections each kept a block of its own, and the copying and
// switching took a quarter of the server's thread. The turn's output goes to
// the kernel at once; only what the kernel cannot take now waits in the
// socket's buffer, and while anything waits there the rest queues behind it.
void OnlineServer::FlushOutput(Client& c) {
    c.outputDue = false;
    if (c.output.isEmpty()) return;
    if (!c.closing) {  // a closing connection's output is dropped with it
        qint64 sent = 0;
        const qint64 waiting = c.socket->bytesToWrite();
        const qintptr fd = c.socket->socketDescriptor();
        if (fd >= 0 && c.socket->state() == QAbstractSocket::ConnectedState && waiting == 0) {
            const ssize_t n = ::send(static_cast<int>(fd), c.output.constData(), static_cast<size_t>(c.output.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            // Nothing taken (the kernel's buffer is full, or the connection
            // broke): the socket's buffer holds it, and reports what it meets.
            if (n > 0) sent = n;
        }
        if (sent < c.output.size()) {
            c.socket->write(c.output.constData() + sent, c.output.size() - sent);
            if (waiting + c.output.size() - sent > choices::kSendBacklogMax)
                CloseSoon(c, QStringLiteral("peer reads too slowly"));
        }
    }
    // A burst's room is given back; a turn's usual few lines keep theirs.
    if (c.output.capacity() > 64 * 1024) c.output = QByteArray();
    else c.output.resize(0);
}

void OnlineServer::FlushAllOutput() {
    outputFlushQueued_ = false;
    std::vector<quint64> due;
    due.swap(outputDue_);
    for (quint64 id : due)
        if (Client* c = ClientById(id); c && c->outputDue) FlushOutput(*c);
}

void OnlineServer::CloseSoon(Client& c, const QString& why) {
    // Not at once: the caller may be walking a room's members.
    const quint64 id = c.id;
    c.closing = true;
    QMetaObject::invokeMethod(this, [this, id, why] {
        if (Client* cl = ClientById(id)) {
            Log(QStringLiteral("connection %1: closing (%2)").arg(id).arg(why));
            cl->socket->abort();
            Gone(id);
        }
    }, Qt::QueuedConnection);
}

void OnlineServer::Send(Client& c, int code, const QStringList& fields) {
    const auto plain = wire::Frame(code, fields);
    if (!plain) {
        Log(QStringLiteral("connection %1: reply %2 holds a field that cannot be sent").arg(c.id).arg(code));
        return;
    }
    Write(c, *plain);
}

void OnlineServer::SendUnasked(Client& c, int code, const QStringList& fields) {
    const auto plain = wire::Frame(code, fields);
    if (!plain) {
        Log(QStringLiteral("connection %1: message %2 holds a field that cannot be sent").arg(c.id).arg(code));
        return;
    }
    SendUnaskedFramed(c, *plain);
}

void OnlineServer::SendUnaskedFramed(Client& c, const QByteArray& plain) {
    if (c.closing) return;
    if (!c.awaitingFirst) {
        Write(c, plain);
        return;
    }
    c.deferred.append(plain);
    c.deferredBytes += plain.size();
    if (c.deferredBytes > choices::kSendBacklogMax) CloseSoon(c, QStringLiteral("no request since its login"));
}

void OnlineServer::Drop(Client& c, const QString& why) {
    if (c.closing) return;
    Log(QStringLiteral("connection %1: closing (%2)").arg(c.id).arg(why));
    FlushOutput(c);
    c.closing = true;
    Authenticated(c);  // going, it is no silent peer of its address
    const quint64 id = c.id;
    c.socket->disconnectFromHost();  // what was written still goes out
    if (Client* cl = ClientById(id); cl && cl->socket->state() == QAbstractSocket::UnconnectedState) {
        Gone(id);
        return;
    }
    // A peer that reads nothing cannot hold the connection open.
    options_.timers->After(kCloseGraceMs, this, [this, id] {
        if (Client* cl = ClientById(id)) {
            cl->socket->abort();
            Gone(id);
        }
    });
}

void OnlineServer::Gone(quint64 id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    std::unique_ptr<Client> c = std::move(it->second);
    clients_.erase(it);
    c->closing = true;
    PlainReplyGone(*c);
    Authenticated(*c);
    LeaveRoom(*c);
    if (c->userId) {
        auto o = online_.find(c->userId);
        if (o != online_.end() && o->second == id) {
            online_.erase(o);
            OnlineChanged();
        }
    }
    c->socket->disconnect(this);
    c->socket->deleteLater();
    Log(QStringLiteral("connection %1 closed").arg(id));
}

void OnlineServer::OffThread(Client& c, int code, std::function<void()> work, std::function<void(Client&)> done) {
    c.busy = true;
    Authenticated(c);  // a login waiting for its hash is not a silent peer
    const quint64 id = c.id;
    pool_.start([this, id, code, work = std::move(work), done = std::move(done)]() mutable {
        work();
        QMetaObject::invokeMethod(this, [this, id, code, done = std::move(done)] {
            Client* cl = ClientById(id);
            if (!cl || cl->closing) return;
            cl->busy = false;
            try {
                done(*cl);
            } catch (const BMError& e) {
                if (Client* again = ClientById(id)) Refuse(*again, code, {}, e);
            } catch (const std::exception& e) {
                Log(QStringLiteral("connection %1: error: %2").arg(id).arg(QString::fromLocal8Bit(e.what())));
                if (Client* again = ClientById(id)) Drop(*again, QStringLiteral("internal error"));
                return;
            }
            if (Client* again = ClientById(id)) Process(*again);
        }, Qt::QueuedConnection);
    });
}

std::optional<CharacterRow> OnlineServer::OwnCharacter(const Client& c, qint64 onlineId) {
    if (onlineId <= 0) return std::nullopt;
    auto row = store_.Character(onlineId);
    if (!row || row->userId != c.userId) return std::nullopt;
    return row;
}

}  // namespace server
