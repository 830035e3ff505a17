#include "server/onlineserver.h"

#include "model/bmerror.h"
#include "server/choices.h"
#include "server/records.h"

#include <QDateTime>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <utility>

namespace server {

struct OnlineServer::Client {
    quint64 id = 0;
    QTcpSocket* socket = nullptr;
    QString peer;
    QString address;             // the peer's address, as its place is counted
    bool unauthenticated = false;  // silent: holds a place of its address
    bool deadlinePassed = false;   // while its login was being checked or read
    wire::Receiver rx;
    QByteArray sendKey;
    bool busy = false;     // a password job runs for this connection
    bool closing = false;
    // Logged in: the user, the character named at login, the session key in
    // force both ways. Until the first request under that key arrives, the
    // peer may still read with the default key, so nothing unasked is sent.
    qint64 userId = 0;
    QString userName;
    QString characterName;
    bool awaitingFirst = false;
    QList<QByteArray> deferred;
    qint64 deferredBytes = 0;
    int failedLogins = 0;
    qint64 roomId = 0;
    // Scrambled output of this turn, not yet handed on; its room is kept.
    QByteArray output;
    bool outputDue = false;
};

namespace {
constexpr int kReadChunk = 64 * 1024;
constexpr int kLoginAttempts = 5;  // per connection
constexpr int kCloseGraceMs = 5000;
constexpr int kListenBacklog = 4096;  // the kernel holds it to its own limit

QString Bool(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
QString Num(qint64 v) { return QString::number(v); }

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

QString OnlineServer::Now() const {
    return QDateTime::currentDateTimeUtc().toString(QString::fromLatin1(choices::kDateFormat));
}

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
        Send(*oldest, 0, {QString::fromLatin1(choices::kTooManyUnauthenticated)});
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
        Send(c, 0, {QString::fromLatin1(choices::kLoginTooLate)});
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
    Send(*c, 0, {QString::fromLatin1(choices::kLoginTooLate)});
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
    if (c.busy || c.closing) return;
    Process(c);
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
            Handle(*cl, item->text);
            continue;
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
        {1, {&OnlineServer::Login, false}},
        {2, {&OnlineServer::NewUser, false}},
        {3, {&OnlineServer::UploadCharacter, true}},
        {4, {&OnlineServer::OwnUserInfo, true}},
        {5, {&OnlineServer::EditUser, true}},
        {6, {&OnlineServer::UserCharacters, true}},
        {7, {&OnlineServer::PlayerRecord, true}},
        {8, {&OnlineServer::TopPlayers, true}},
        {9, {&OnlineServer::RemovePlayer, true}},
        {10, {&OnlineServer::SearchUsers, true}},
        {11, {&OnlineServer::ViewUser, true}},
        {12, {&OnlineServer::SearchPlayers, true}},
        {13, {&OnlineServer::UsersOnline, true}},
        {14, {&OnlineServer::PrivateMessage, true}},
        {15, {&OnlineServer::ListRooms, true}},
        {16, {&OnlineServer::CreateRoom, true}},
        {17, {&OnlineServer::JoinRoomRequest, true}},
        {18, {&OnlineServer::LeaveRoomRequest, true}},
        {19, {&OnlineServer::RoomUsers, true}},
        {20, {&OnlineServer::SayLine, true}},
        {30, {&OnlineServer::TradeSubmit, true}},
        {31, {&OnlineServer::TradeOwnListings, true}},
        {32, {&OnlineServer::TradeWeapons, true}},
        {33, {&OnlineServer::TradeArmor, true}},
        {34, {&OnlineServer::TradeReclaim, true}},
        {35, {&OnlineServer::TradeBuy, true}},
        {36, {&OnlineServer::TransferUpload, true}},
        {37, {&OnlineServer::TransferCheck, true}},
        {38, {&OnlineServer::TransferRetrieve, true}},
    };
    const wire::Fields fields(message);
    const int code = fields.Code();
    const auto route = routes.find(code);
    if (route == routes.end()) {
        Log(QStringLiteral("connection %1: unknown request ignored").arg(c.id));
        return;
    }
    const bool loggedIn = c.userId != 0;
    if (route->second.second && !loggedIn) {
        Log(QStringLiteral("connection %1: request %2 before login ignored").arg(c.id).arg(code));
        return;
    }
    QStringList all;
    for (int i = 1; i <= fields.Count(); ++i) all << fields.Text(i);
    const quint64 id = c.id;
    try {
        (this->*route->second.first)(c, all);
        // The first request under the session key: the peer reads with it now.
        Client* cl = ClientById(id);
        if (cl && loggedIn && cl->awaitingFirst && !cl->closing) {
            cl->awaitingFirst = false;
            const QList<QByteArray> held = std::exchange(cl->deferred, {});
            cl->deferredBytes = 0;
            for (const QByteArray& m : held) Write(*cl, m);
            for (const QString& text : store_.TakeMessages(cl->userId)) Send(*cl, 14, {text});
        }
    } catch (const BMError& e) {
        Log(QStringLiteral("connection %1: store error on request %2: %3").arg(id).arg(code).arg(e.Description()));
        if (Client* cl = ClientById(id)) Drop(*cl, QStringLiteral("store error"));
    } catch (const std::exception& e) {
        Log(QStringLiteral("connection %1: error on request %2: %3").arg(id).arg(code).arg(QString::fromLocal8Bit(e.what())));
        if (Client* cl = ClientById(id)) Drop(*cl, QStringLiteral("internal error"));
    }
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
    QTimer::singleShot(kCloseGraceMs, this, [this, id] {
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

void OnlineServer::OffThread(Client& c, std::function<void()> work, std::function<void(Client&)> done) {
    c.busy = true;
    Authenticated(c);  // a login waiting for its hash is not a silent peer
    const quint64 id = c.id;
    pool_.start([this, id, work = std::move(work), done = std::move(done)]() mutable {
        work();
        QMetaObject::invokeMethod(this, [this, id, done = std::move(done)] {
            Client* cl = ClientById(id);
            if (!cl || cl->closing) return;
            cl->busy = false;
            try {
                done(*cl);
            } catch (const BMError& e) {
                Log(QStringLiteral("connection %1: store error: %2").arg(id).arg(e.Description()));
                if (Client* again = ClientById(id)) Drop(*again, QStringLiteral("store error"));
                return;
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

QStringList OnlineServer::CharacterTriples(const std::vector<CharacterRow>& rows) const {
    QStringList out;
    out << Num(static_cast<qint64>(rows.size()));
    for (const CharacterRow& r : rows) out << r.name << Num(r.id) << Num(r.level);
    return out;
}

// ---- accounts ----

void OnlineServer::Login(Client& client, const QStringList& f) {
    if (f.size() != 6) return Drop(client, QStringLiteral("malformed login"));
    const auto onlineId = ParseNumber(f[4], 0, kInt32Max);
    if (!onlineId) return Drop(client, QStringLiteral("malformed login"));
    if (client.userId) return Send(client, 1, {QStringLiteral("#F"), QStringLiteral("Already logged in.")});
    const QString name = f[1];
    const QString password = f[2];
    const QString character = f[5];
    const auto user = store_.UserByName(name);
    const QString stored = user ? user->hash : dummyHash_;
    auto ok = std::make_shared<bool>(false);
    HashWorkers* hashers = hashers_.get();
    OffThread(client, [ok, stored, password, hashers] { *ok = hashers->Verify(stored, password); },
              [this, ok, user, onlineId, character, name](Client& c) {
        if (!*ok || !user) {
            Log(QStringLiteral("connection %1: login refused for %2").arg(c.id).arg(name));
            Send(c, 1, {QStringLiteral("#F"), QString::fromLatin1(choices::kBadLogin)});
            if (++c.failedLogins >= kLoginAttempts) Drop(c, QStringLiteral("too many failed logins"));
            return;
        }
        if (*onlineId != 0) {
            const auto ch = store_.Character(*onlineId);
            if (!ch || ch->userId != user->id) {
                Log(QStringLiteral("connection %1: login of %2 names a character not theirs").arg(c.id).arg(name));
                return Send(c, 1, {QStringLiteral("#F1"), QString::fromLatin1(choices::kForeignCharacter)});
            }
        }
        // The date first: when it cannot be written, nothing of the session
        // has changed. The connection reads nothing until its reply is out.
        c.busy = true;
        pendingLogins_.push_back({c.id, *user, character});
        if (!loginWriteDue_) {
            loginWriteDue_ = true;
            QTimer::singleShot(0, this, &OnlineServer::WriteLoginDates);
        }
    });
}

void OnlineServer::WriteLoginDates() {
    loginWriteDue_ = false;
    const std::vector<PendingLogin> batch = std::exchange(pendingLogins_, {});
    std::vector<qint64> users;
    for (const PendingLogin& p : batch)
        if (const Client* c = ClientById(p.clientId); c && !c->closing) users.push_back(p.user.id);
    // The top character is the same for every login of the batch.
    std::vector<CharacterRow> top;
    try {
        store_.SetLastLogins(users, Now());
        top = store_.TopCharacters(false, 1);
    } catch (const BMError& e) {
        Log(QStringLiteral("store error on the dates of %1 logins: %2").arg(users.size()).arg(e.Description()));
        for (const PendingLogin& p : batch)
            if (Client* c = ClientById(p.clientId)) Drop(*c, QStringLiteral("store error"));
        return;
    }
    for (const PendingLogin& p : batch) {
        Client* c = ClientById(p.clientId);
        if (!c || c->closing) continue;
        c->busy = false;
        FinishLogin(*c, p.user, p.character, top);
        if (Client* again = ClientById(p.clientId)) Process(*again);
    }
}

void OnlineServer::FinishLogin(Client& c, const UserRow& user, const QString& character,
                               const std::vector<CharacterRow>& top) {
    if (Client* old = ClientOfUser(user.id); old && old != &c) {
        if (!old->awaitingFirst) Send(*old, 0, {QString::fromLatin1(choices::kLoggedInElsewhere)});
        old->userId = 0;  // no longer the user's connection
        LeaveRoom(*old);
        Drop(*old, QStringLiteral("the user logged in again"));
    }
    c.userId = user.id;
    c.userName = user.name;
    c.characterName = character;
    online_[user.id] = c.id;
    OnlineChanged();
    Authenticated(c);
    const QByteArray key = NewSessionKey(choices::kSessionKeyLength);
    QStringList reply = {QStringLiteral("#S"), QString::fromLatin1(key), user.name,
                         QString::fromLatin1(choices::kWelcome), Num(LoggedInCount())};
    if (top.empty())
        reply << QStringLiteral("#none");
    else
        reply << top[0].name << top[0].owner << Num(top[0].level);
    // The reply goes out alone, under the default key; the session key
    // is in force both ways from the next byte on.
    Send(c, 1, reply);
    FlushOutput(c);
    c.socket->flush();
    c.sendKey = key;
    c.rx.SetKey(key);
    c.awaitingFirst = true;
    Log(QStringLiteral("connection %1 logged in as %2").arg(c.id).arg(user.name));
}

namespace {
bool FitsAccount(const QString& realName, const QString& email, const QString& age, const QString& bio) {
    return realName.size() <= choices::kRealNameMax && email.size() <= choices::kEmailMax &&
           age.size() <= choices::kAgeMax && bio.size() <= choices::kBioMax;
}
}  // namespace

void OnlineServer::NewUser(Client& client, const QStringList& f) {
    if (f.size() != 9) return Drop(client, QStringLiteral("malformed new user"));
    UserRow u;
    u.name = f[1];
    const QString password = f[2];
    u.realName = f[3];
    u.email = f[4];
    u.age = f[5];
    u.isPublic = f[6] == QLatin1String("True");
    u.bio = f[7];
    const bool valid = !u.name.trimmed().isEmpty() && u.name.size() <= choices::kUserNameMax &&
                       password.size() >= choices::kPasswordMin && password.size() <= choices::kPasswordMax &&
                       FitsAccount(u.realName, u.email, u.age, u.bio);
    if (!valid || store_.UserByName(u.name)) return Send(client, 2, {QStringLiteral("#F")});
    auto hash = std::make_shared<QString>();
    const HashCost cost = options_.hashCost;
    HashWorkers* hashers = hashers_.get();
    OffThread(client, [hash, password, cost, hashers] { *hash = hashers->Hash(password, cost); },
              [this, hash, u](Client& c) mutable {
        u.hash = *hash;
        if (u.hash.isEmpty() || !store_.CreateUser(u)) return Send(c, 2, {QStringLiteral("#F")});
        Log(QStringLiteral("connection %1 created user %2").arg(c.id).arg(u.name));
        Send(c, 2, {QStringLiteral("#S")});
    });
}

void OnlineServer::OwnUserInfo(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 4"));
    const auto u = store_.UserById(c.userId);
    if (!u) return Send(c, 4, {QStringLiteral("#F")});
    Send(c, 4, {QStringLiteral("#S"), u->name, u->email, u->realName, u->age, Bool(u->isPublic), u->bio, QString(),
                u->lastLogin});
}

void OnlineServer::EditUser(Client& client, const QStringList& f) {
    if (f.size() != 8) return Drop(client, QStringLiteral("malformed request 5"));
    const QString oldPassword = f[1];
    const QString newPassword = f[2];
    if (!FitsAccount(f[3], f[4], f[5], f[7]) || newPassword.size() > choices::kPasswordMax)
        return Send(client, 5, {QStringLiteral("#F")});
    const auto user = store_.UserById(client.userId);
    if (!user) return Send(client, 5, {QStringLiteral("#F")});
    auto ok = std::make_shared<bool>(false);
    auto newHash = std::make_shared<QString>();
    const QString stored = user->hash;
    const HashCost cost = options_.hashCost;
    HashWorkers* hashers = hashers_.get();
    OffThread(client, [=] {
        *ok = hashers->Verify(stored, oldPassword);
        if (*ok && newPassword.size() >= choices::kPasswordMin) *newHash = hashers->Hash(newPassword, cost);
    }, [this, ok, newHash, f](Client& c) {
        auto u = store_.UserById(c.userId);
        if (!*ok || !u) return Send(c, 5, {QStringLiteral("#F")});
        // An empty field leaves its value; a short new password is not taken.
        if (!newHash->isEmpty()) u->hash = *newHash;
        if (!f[3].isEmpty()) u->realName = f[3];
        if (!f[4].isEmpty()) u->email = f[4];
        if (!f[5].isEmpty()) u->age = f[5];
        if (!f[7].isEmpty()) u->bio = f[7];
        u->isPublic = f[6] == QLatin1String("True");
        store_.UpdateUser(*u);
        Send(c, 5, {QStringLiteral("#S")});
    });
}

// ---- characters, rankings and searches ----

void OnlineServer::UploadCharacter(Client& c, const QStringList& f) {
    const auto rec = ParseUpload(f);
    if (!rec) return Send(c, 3, {QStringLiteral("#F"), QString::fromLatin1(choices::kBadRecord)});
    CharacterRow row;
    if (rec->onlineId != 0) {
        const auto existing = store_.Character(rec->onlineId);
        if (existing && existing->userId != c.userId)
            return Send(c, 3, {QStringLiteral("#F"), QString::fromLatin1(choices::kForeignCharacter)});
        if (existing) row.id = existing->id;  // a removed id is not given out again: a new one is drawn
    }
    if (row.id == 0 && store_.CharacterCount(c.userId) >= choices::kCharactersPerUser)
        return Send(c, 3, {QStringLiteral("#F"), QString::fromLatin1(choices::kCharacterLimit)});
    row.userId = c.userId;
    row.name = rec->name;
    row.level = rec->level;
    row.exp = rec->exp;
    row.hardcore = rec->hardcore;
    row.record = rec->fields;
    row.updated = Now();
    const qint64 id = store_.SaveCharacter(row);
    Send(c, 3, {QStringLiteral("#S"), Num(id)});
}

void OnlineServer::UserCharacters(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 6"));
    const auto rows = store_.UserCharacters(c.userId);
    if (rows.empty()) return Send(c, 6, {QStringLiteral("#F")});
    Send(c, 6, QStringList{QStringLiteral("#S")} + CharacterTriples(rows));
}

void OnlineServer::PlayerRecord(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 7"));
    // Records of characters online are public: the top lists lead to them.
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    const auto row = id ? store_.Character(*id) : std::nullopt;
    if (!row) return Send(c, 7, {QStringLiteral("#F"), QString::fromLatin1(choices::kPlayerNotFound)});
    Send(c, 7, QStringList{QStringLiteral("#S")} + PublicRecord(row->record, row->updated, row->owner, store_.Ranking(*row)));
}

void OnlineServer::TopPlayers(Client& c, const QStringList& f) {
    if (f.size() > 2) return Drop(c, QStringLiteral("malformed request 8"));
    const bool hardcore = f.size() == 2 && f[1] == QLatin1String("#HC");
    const auto rows = store_.TopCharacters(hardcore, choices::kTopListSize);
    if (rows.empty()) return Send(c, 8, {QStringLiteral("#F")});
    Send(c, 8, QStringList{QStringLiteral("#S")} + CharacterTriples(rows));
}

void OnlineServer::RemovePlayer(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 9"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    const auto row = id ? store_.Character(*id) : std::nullopt;
    if (!row) return Send(c, 9, {QStringLiteral("#F2")});
    if (row->userId != c.userId) return Send(c, 9, {QStringLiteral("#F1")});
    if (!store_.DeleteCharacter(row->id)) return Send(c, 9, {QStringLiteral("#F2")});
    Send(c, 9, {QStringLiteral("#S"), Num(row->id)});
}

void OnlineServer::SearchUsers(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 10"));
    const QStringList names = f[1].isEmpty() ? QStringList() : store_.SearchUsers(f[1], choices::kSearchResultsMax);
    if (names.isEmpty()) return Send(c, 10, {QStringLiteral("#F")});
    Send(c, 10, QStringList{QStringLiteral("#S"), Num(names.size())} + names);
}

void OnlineServer::ViewUser(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 11"));
    const auto u = store_.UserByName(f[1]);
    if (!u) return Send(c, 11, {QStringLiteral("#F")});
    const QStringList triples = CharacterTriples(store_.UserCharacters(u->id));
    if (u->isPublic || u->id == c.userId)
        return Send(c, 11, QStringList{QStringLiteral("#S1"), u->name, u->email, u->realName, u->age, u->bio,
                                       Bool(u->isPublic), u->lastLogin} + triples);
    Send(c, 11, QStringList{QStringLiteral("#S2"), u->name} + triples);
}

void OnlineServer::SearchPlayers(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 12"));
    const auto rows = f[1].isEmpty() ? std::vector<CharacterRow>() : store_.SearchCharacters(f[1], choices::kSearchResultsMax);
    if (rows.empty()) return Send(c, 12, {QStringLiteral("#F")});
    Send(c, 12, QStringList{QStringLiteral("#S")} + CharacterTriples(rows));
}

void OnlineServer::UsersOnline(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 13"));
    // Made once per login or close, not for every request.
    if (!usersOnline_) {
        std::vector<std::pair<QString, QString>> users;
        for (const auto& [userId, clientId] : online_)
            if (const Client* o = ClientById(clientId)) users.emplace_back(o->userName, o->characterName);
        const auto shown = std::min(users.size(), static_cast<size_t>(choices::kUsersOnlineMax));
        std::partial_sort(users.begin(), users.begin() + static_cast<std::ptrdiff_t>(shown), users.end());
        users.resize(shown);
        QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(users.size()))};
        for (const auto& [name, character] : users) out << name << character;
        usersOnline_ = wire::Frame(13, out);
        if (!usersOnline_) {
            Log(QStringLiteral("connection %1: reply 13 holds a field that cannot be sent").arg(c.id));
            return;
        }
    }
    Write(c, *usersOnline_);
}

// ---- chat and private messages ----

void OnlineServer::PrivateMessage(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 14"));
    const QString& to = f[1];
    const QString& text = f[2];
    auto answer = [&](const QString& line) { Send(c, 14, {QStringLiteral("#S"), line}); };
    if (text.isEmpty() || text.size() > choices::kLineMax) return answer(QString::fromLatin1(choices::kMessageTooLong));
    const auto recipient = store_.UserByName(to);
    if (!recipient) return answer(QString::fromLatin1(choices::kNoSuchUser).arg(to));
    const QString line = QString::fromLatin1(choices::kMessageFrom).arg(c.userName, text);
    if (Client* r = ClientOfUser(recipient->id); r && !r->closing) {
        SendUnasked(*r, 14, {line});
        return answer(QString::fromLatin1(choices::kMessageSent).arg(to));
    }
    if (store_.StoredMessageCount(recipient->id) >= choices::kStoredMessagesMax)
        return answer(QString::fromLatin1(choices::kMessageBoxFull).arg(to));
    store_.StoreMessage(recipient->id, line, Now());
    answer(QString::fromLatin1(choices::kMessageStored).arg(to));
}

void OnlineServer::LeaveRoom(Client& c) {
    if (!c.roomId) return;
    auto it = rooms_.find(c.roomId);
    c.roomId = 0;
    if (it == rooms_.end()) return;
    auto& m = it->second.members;
    m.erase(std::remove(m.begin(), m.end(), c.id), m.end());
    const std::vector<quint64> others = m;
    if (m.empty()) {
        rooms_.erase(it);
        RoomsChanged();
    }
    const auto plain = wire::Frame(22, {c.userName, QString::fromLatin1(choices::kChatLeft)});
    if (!plain) return;
    for (quint64 id : others)
        if (Client* o = ClientById(id)) SendUnaskedFramed(*o, *plain);
}

void OnlineServer::JoinRoom(Client& c, qint64 roomId) {
    Room& room = rooms_[roomId];
    const std::vector<quint64> others = room.members;
    room.members.push_back(c.id);
    c.roomId = roomId;
    const auto plain = wire::Frame(21, {c.userName, QString::fromLatin1(choices::kChatEntered)});
    if (!plain) return;
    for (quint64 id : others)
        if (Client* o = ClientById(id)) SendUnaskedFramed(*o, *plain);
}

void OnlineServer::ListRooms(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 15"));
    // Asked for far more often than rooms come and go: made once per change.
    if (!roomList_) {
        if (rooms_.empty()) {
            roomList_ = wire::Frame(15, {QStringLiteral("#F")});
        } else {
            QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(rooms_.size()))};
            for (const auto& [id, room] : rooms_) out << Num(id) << room.name;
            roomList_ = wire::Frame(15, out);
        }
        if (!roomList_) {
            Log(QStringLiteral("connection %1: reply 15 holds a field that cannot be sent").arg(c.id));
            return;
        }
    }
    Write(c, *roomList_);
}

void OnlineServer::CreateRoom(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 16"));
    QString name = f[1].left(choices::kRoomNameMax);
    if (name.trimmed().isEmpty()) name = QStringLiteral("No Name");
    LeaveRoom(c);
    const qint64 id = nextRoom_++;
    rooms_[id].name = name;
    RoomsChanged();
    JoinRoom(c, id);
    Send(c, 16, {Num(id), name});
}

void OnlineServer::JoinRoomRequest(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 17"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    auto it = id ? rooms_.find(*id) : rooms_.end();
    if (it == rooms_.end()) return Send(c, 17, {QStringLiteral("#F1")});
    if (c.roomId != *id) {
        if (static_cast<int>(it->second.members.size()) >= choices::kRoomSize) return Send(c, 17, {QStringLiteral("#F2")});
        LeaveRoom(c);
        JoinRoom(c, *id);
    }
    Send(c, 17, {QStringLiteral("#S"), Num(*id), rooms_[*id].name});
}

void OnlineServer::LeaveRoomRequest(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 18"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    if (id && c.roomId == *id) LeaveRoom(c);
}

void OnlineServer::RoomUsers(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 19"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    if (!id || c.roomId != *id) return Send(c, 19, {QStringLiteral("#F")});
    const Room& room = rooms_[*id];
    QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(room.members.size()))};
    for (quint64 m : room.members)
        if (const Client* o = ClientById(m)) out << o->userName;
    out[1] = Num(out.size() - 2);
    Send(c, 19, out);
}

void OnlineServer::SayLine(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 20"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    const QString& text = f[2];
    if (!id || c.roomId != *id || text.isEmpty() || text.size() > choices::kLineMax) {
        Log(QStringLiteral("connection %1: chat line refused").arg(c.id));
        return;
    }
    // The speaker is the logged-in user; the sender prints its own line.
    const QString speaker = QString::fromLatin1(choices::kChatSays).arg(c.userName);
    // Framed once; each member's copy differs only by its key.
    const auto plain = wire::Frame(20, {speaker, text});
    if (!plain) {
        Log(QStringLiteral("connection %1: chat line holds a field that cannot be sent").arg(c.id));
        return;
    }
    const std::vector<quint64> members = rooms_[*id].members;
    for (quint64 m : members)
        if (m != c.id)
            if (Client* o = ClientById(m)) SendUnaskedFramed(*o, *plain);
}

// ---- trading post ----

void OnlineServer::TradeSubmit(Client& c, const QStringList& f) {
    if (f.size() != 9) return Drop(c, QStringLiteral("malformed request 30"));
    const auto seller = ParseNumber(f[1], 0, kInt32Max);
    if (!seller || !OwnCharacter(c, *seller)) return Send(c, 30, {QStringLiteral("#F2")});
    ListingRow l;
    const auto type = ParseNumber(f[2], kInt32Min, kInt32Max);
    const auto prefix = ParseNumber(f[3], kInt32Min, kInt32Max);
    const auto suffix = ParseNumber(f[4], kInt32Min, kInt32Max);
    const auto charge = ParseNumber(f[5], kInt16Min, kInt16Max);
    const auto price = ParseNumber(f[6], 0, kInt32Max);
    const auto cat = ParseNumber(f[7], kInt16Min, kInt16Max);
    if (!type || !prefix || !suffix || !charge || !price || !cat || f[8].size() > choices::kNotesMax)
        return Send(c, 30, {QStringLiteral("#F")});
    if (store_.OpenListingCount(*seller) >= choices::kListingsPerCharacter) return Send(c, 30, {QStringLiteral("#F1")});
    l.sellerId = *seller;
    l.typeNum = *type;
    l.prefixNum = *prefix;
    l.suffixNum = *suffix;
    l.useCharge = *charge;
    l.price = *price;
    l.catNum = *cat;
    l.notes = f[8];
    l.posted = Now();
    store_.AddListing(l);
    Send(c, 30, {QStringLiteral("#S")});
}

namespace {
QStringList ListingGroup(const ListingRow& l, bool withSeller) {
    QStringList g = {Num(l.typeNum), Num(l.prefixNum), Num(l.suffixNum), Num(l.useCharge), Num(l.price), l.posted,
                     Num(l.id), l.state == ListingState::Unsold ? QStringLiteral("#NS") : l.sold, l.notes};
    if (withSeller) g << Num(l.sellerId) << l.sellerName;
    return g;
}

// What a listing hands over: its item ("#S1") or its price ("#S2").
QStringList Handed(const ListingRow& l, bool price) {
    if (price) return {QStringLiteral("#S2"), Num(l.price)};
    return {QStringLiteral("#S1"), Num(l.typeNum), Num(l.prefixNum), Num(l.suffixNum), Num(l.useCharge)};
}
}  // namespace

void OnlineServer::TradeOwnListings(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 31"));
    const auto seller = ParseNumber(f[1], 0, kInt32Max);
    if (!seller || !OwnCharacter(c, *seller)) return Send(c, 31, {QStringLiteral("#F")});
    // No listings is a list of none, not a refusal: the client gives back
    // the offers a list does not name.
    const auto rows = store_.OwnListings(*seller);
    QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(rows.size()))};
    for (const ListingRow& l : rows) out << ListingGroup(l, false);
    Send(c, 31, out);
}

void OnlineServer::TradeWeapons(Client& c, const QStringList& f) { TradePage(c, f, 32, 1, 1); }
void OnlineServer::TradeArmor(Client& c, const QStringList& f) { TradePage(c, f, 33, 2, 10); }

void OnlineServer::TradePage(Client& c, const QStringList& f, int code, qint64 catLow, qint64 catHigh) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request %1").arg(code));
    const auto page = ParseNumber(f[1], 1, kInt16Max);
    const auto viewer = ParseNumber(f[2], 0, kInt32Max);
    // Browsing needs no character online (0), but a named one must be the user's.
    if (!page || !viewer || (*viewer != 0 && !OwnCharacter(c, *viewer))) return Send(c, code, {QStringLiteral("#F")});
    const auto rows = store_.ListingPage(catLow, catHigh, static_cast<int>(*page), choices::kListingsPerPage);
    if (rows.empty()) return Send(c, code, {QStringLiteral("#F")});
    QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(rows.size()))};
    for (const ListingRow& l : rows) out << ListingGroup(l, true);
    Send(c, code, out);
}

void OnlineServer::TradeReclaim(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 34"));
    const auto seller = ParseNumber(f[1], 0, kInt32Max);
    const auto listingId = ParseNumber(f[2], 1, kInt32Max);
    const auto l = listingId ? store_.Listing(*listingId) : std::nullopt;
    if (!seller || !l || l->sellerId != *seller || !OwnCharacter(c, *seller)) return Send(c, 34, {QStringLiteral("#F")});
    // Claimed already: behind "#F2" the seller learns what it was handed,
    // so a game whose answer was lost can take it up when it asks again.
    if (l->state == ListingState::Closed)
        return Send(c, 34, QStringList{QStringLiteral("#F2")} + Handed(*l, !l->sold.isEmpty()));
    if (!store_.CloseListing(l->id)) return Send(c, 34, {QStringLiteral("#F2")});
    Send(c, 34, Handed(*l, l->state == ListingState::Sold));
}

void OnlineServer::TradeBuy(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 35"));
    const auto buyer = ParseNumber(f[1], 0, kInt32Max);
    if (!buyer || !OwnCharacter(c, *buyer)) return Send(c, 35, {QStringLiteral("#F3")});
    const auto listingId = ParseNumber(f[2], 1, kInt32Max);
    const auto l = listingId ? store_.Listing(*listingId) : std::nullopt;
    // Bought by this character already: "#F2" with the item behind it, for
    // a game whose answer was lost (an old game reads only the marker).
    if (l && l->state != ListingState::Unsold && l->buyerId == *buyer)
        return Send(c, 35, QStringList{QStringLiteral("#F2")} + Handed(*l, false));
    if (!l || l->state == ListingState::Closed) return Send(c, 35, {QStringLiteral("#F")});
    if (l->state == ListingState::Sold || !store_.MarkSold(l->id, *buyer, Now())) return Send(c, 35, {QStringLiteral("#F2")});
    Send(c, 35, Handed(*l, false));
}

// ---- transfers ----

void OnlineServer::TransferUpload(Client& c, const QStringList& f) {
    const auto rec = ParseUpload(f);
    if (!rec) return Send(c, 36, {QStringLiteral("#F"), QString::fromLatin1(choices::kBadRecord)});
    if (rec->onlineId != 0 && !OwnCharacter(c, rec->onlineId)) {
        if (store_.Character(rec->onlineId))
            return Send(c, 36, {QStringLiteral("#F"), QString::fromLatin1(choices::kForeignCharacter)});
    }
    if (!store_.PutTransfer(c.userId, QStringList{Num(rec->onlineId)} + rec->fields, Now()))
        return Send(c, 36, {QStringLiteral("#F"), QString::fromLatin1(choices::kTransferWaiting)});
    Send(c, 36, {QStringLiteral("#S")});
}

void OnlineServer::TransferCheck(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 37"));
    if (store_.HasTransfer(c.userId)) return Send(c, 37, {QStringLiteral("#F"), QString::fromLatin1(choices::kTransferWaiting)});
    Send(c, 37, {QStringLiteral("#S")});
}

void OnlineServer::TransferRetrieve(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 38"));
    const auto rec = store_.TakeTransfer(c.userId);
    if (!rec || rec->isEmpty()) return Send(c, 38, {QStringLiteral("#F")});
    const qint64 onlineId = rec->at(0).toLongLong();
    Send(c, 38, QStringList{QStringLiteral("#S")} + RetrievedRecord(rec->mid(1), onlineId));
}

}  // namespace server
