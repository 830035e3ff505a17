// The online server's transfers of a character between installations.
#include "server/onlineclient.h"

#include "datastore/faultpoint.h"
#include "model/bmerror.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "server/records.h"

#include <QTcpServer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server {

namespace {
const QString kYes = QString::fromLatin1(transfer::kYes);
const QString kNo = QString::fromLatin1(transfer::kNo);
const QString kNotIssued = QString::fromLatin1(transfer::kNotIssued);
const QString kNotNow = QString::fromLatin1(transfer::kNotNow);
}  // namespace

using transfers::Does;
using transfers::Event;
using transfers::Reply;
using transfers::Stage;

namespace {
// The marker of a reply of the table; empty for none.
QString Marker(Reply r) {
    switch (r) {
    case Reply::Nothing: return {};
    case Reply::Yes:
    case Reply::Record:
    case Reply::Token: return kYes;
    case Reply::No:
    case Reply::NoWithLine: return kNo;
    case Reply::NotNow: return kNotNow;
    case Reply::Elsewhere: return QString::fromLatin1(transfer::kElsewhere);
    case Reply::NotIssued: return kNotIssued;
    case Reply::Withdrawn: return QString::fromLatin1(transfer::kWithdrawn);
    case Reply::StoredOrNot: return {};
    }
    return {};
}

qint64 AgeSeconds() { return qint64{choices::kKeptHandOutAgeMinutes} * 60; }
}  // namespace

Stage OnlineServer::WaitingStage(const std::optional<Store::WaitingTransfer>& w) {
    return w ? w->stage : Stage::None;
}

void OnlineServer::TransferUpload(Client& c, const QStringList& f) {
    QString why;
    const auto rec = ParseUpload(f, &why);
    if (!rec) {
        Log(QStringLiteral("connection %1: character record of request 36 refused: %2").arg(c.id).arg(why));
        return Send(c, codes::kTransferUpload, {kNo, QString::fromLatin1(choices::kBadRecord).arg(why)});
    }
    if (rec->onlineId != 0 && !OwnCharacter(c, rec->onlineId)) {
        if (store_.Character(rec->onlineId))
            return Send(c, codes::kTransferUpload, {kNo, QString::fromLatin1(choices::kForeignCharacter)});
    }
    const transfers::Step& step = transfers::Decide(WaitingStage(store_.Transfer(c.userId)), Event::Upload, {});
    // Kept as it came: its digest is the one the game took of what it sent.
    if (step.does == Does::Store && store_.PutTransfer(c.userId, f.mid(1), Now())) {
        FaultPoint("TransferUpload.stored");
        return Send(c, codes::kTransferUpload, {Marker(step.reply)});
    }
    Send(c, codes::kTransferUpload, {kNo, QString::fromLatin1(choices::kTransferWaiting)});
}

void OnlineServer::TransferCheck(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 37"));
    const transfers::Step& step = transfers::Decide(WaitingStage(store_.Transfer(c.userId)), Event::Check, {});
    if (step.reply == Reply::NoWithLine)
        return Send(c, codes::kTransferCheck, {kNo, QString::fromLatin1(choices::kTransferWaiting)});
    Send(c, codes::kTransferCheck, {Marker(step.reply)});
}

bool OnlineServer::StillOpen(const Client& c) {
    if (c.closing || c.socket->state() != QAbstractSocket::ConnectedState) return false;
    // The game closed its end (it was closed or killed) and its close is
    // not read yet: nothing sent now would be read.
    char b = 0;
    const ssize_t n = ::recv(static_cast<int>(c.socket->socketDescriptor()), &b, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

namespace {
// What the kernel knows of a connection's way out: bytes handed to it so far
// and bytes the peer has acknowledged, both counted from the connection's
// start, and whether it has ended (reset, or closed both ways). Not known
// when the kernel does not tell.
struct WayOut {
    bool known = false;
    quint64 queued = 0;
    quint64 acknowledged = 0;
    bool ended = false;
};
constexpr int kTcpClosed = 7;  // the kernel's TCP_CLOSE
WayOut WayOutOf(int fd) {
    WayOut w;
    tcp_info info{};
    socklen_t len = sizeof info;
    int unacknowledged = 0;
    if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked ||
        ::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0)
        return w;
    w.known = true;
    w.acknowledged = info.tcpi_bytes_acked;
    w.queued = w.acknowledged + static_cast<quint64>(qMax(0, unacknowledged));
    w.ended = info.tcpi_state == kTcpClosed;
    return w;
}
}  // namespace

void OnlineServer::TransferRetrieve(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 38"));
    const auto w = store_.Transfer(c.userId);
    transfers::Facts facts;
    facts.peerGone = !StillOpen(c);
    if (w) {
        // It has no confirm: while a kept hand-out may yet be confirmed it
        // would take the character from under a copy stored and not yet
        // confirmed. One never confirmed holds the transfer for the age only.
        const qint64 youngAfter = Utc().toSecsSinceEpoch() - AgeSeconds();
        for (const auto& k : w->kept) facts.youngKeptOut = facts.youngKeptOut || k.handedAt > youngAfter;
    }
    const transfers::Step& step = transfers::Decide(WaitingStage(w), Event::Plain, facts);
    if (step.does != Does::NotePlain) {
        if (step.reply == Reply::Nothing) {
            Log(QStringLiteral("connection %1: closed before its retrieval was answered; the transfer stays").arg(c.id));
            return;
        }
        return Send(c, codes::kTransferRetrieve, {Marker(step.reply)});
    }
    // Without a descriptor of its own the server could not see the peer's
    // acknowledgement once the socket is closed.
    const int fd = ::dup(static_cast<int>(c.socket->socketDescriptor()));
    if (fd < 0) {
        Log(QStringLiteral("connection %1: its retrieval cannot be followed (error %2), refused").arg(c.id).arg(errno));
        return Send(c, codes::kTransferRetrieve, {kNo});
    }
    // Its hand-out is noted before the reply goes out; the transfer goes to
    // it only once the peer has acknowledged all of the reply and the store
    // has taken that. A store that cannot note it refuses the retrieval.
    qint64 handOut = 0;
    try {
        handOut = store_.NotePlainHandOut(c.userId, w->number, Utc());
    } catch (const BMError&) {
        ::close(fd);
        throw;
    }
    FaultPoint("TransferRetrieve.noted");
    // Where the reply ends in all the connection ever sent: what the kernel
    // has had, what waits at the socket, and this turn's output up to it.
    const qsizetype before = c.output.size();
    Send(c, codes::kTransferRetrieve, QStringList{kYes} + RetrievedRecord(w->record.mid(1), w->record.at(0).toLongLong()));
    const auto bytes = static_cast<quint64>(c.output.size() - before);
    const quint64 end = WayOutOf(fd).queued + static_cast<quint64>(c.socket->bytesToWrite()) +
                        static_cast<quint64>(c.output.size());
    FlushOutput(c);
    FaultPoint("TransferRetrieve.sent");
    StartPlainReply(c, w->number, handOut, fd, end, bytes);
}

void OnlineServer::StartPlainReply(Client& c, qint64 number, qint64 handOut, int fd, quint64 end, quint64 bytes) {
    PlainReply p;
    p.userId = c.userId;
    p.userName = c.userName;
    p.number = number;
    p.handOut = handOut;
    p.clientId = c.id;
    p.fd = fd;
    p.end = end;
    c.plainHandOut = handOut;
    plainReplies_[handOut] = p;
    // A slow reader gets the time its reply takes at the slowest pace served.
    options_.timers->After(static_cast<int>(choices::PlainReplyDeadlineMs(static_cast<qint64>(bytes))), this, [this, handOut] {
        if (auto it = plainReplies_.find(handOut); it != plainReplies_.end()) {
            it->second.overdue = true;
            CheckPlainReply(handOut);
        }
    });
    PollPlainReply(handOut);
}

void OnlineServer::PollPlainReply(qint64 handOut) {
    CheckPlainReply(handOut);
    const auto it = plainReplies_.find(handOut);
    if (it == plainReplies_.end()) return;
    const int ms = it->second.failed ? choices::kPlainReplyRetryMs : choices::kPlainReplyPollMs;
    options_.timers->After(ms, this, [this, handOut] { PollPlainReply(handOut); });
}

void OnlineServer::CheckPlainReply(qint64 handOut) {
    const auto it = plainReplies_.find(handOut);
    if (it == plainReplies_.end()) return;
    PlainReply& p = it->second;
    if (!p.outcome) {
        const WayOut way = WayOutOf(p.fd);
        if (way.known && way.acknowledged >= p.end) p.outcome = Event::Acknowledged;
        else if (p.lost || way.ended) p.outcome = Event::Cut;
        else if (p.overdue) p.outcome = Event::Deadline;
        else if (p.stopDue) p.outcome = Event::Stop;
        else return;
    }
    transfers::Facts facts;
    const transfers::Step* step = &transfers::Decide(Stage::OnItsWay, *p.outcome, facts);
    // The rest of an answer that did not arrive never does.
    if (step->does == Does::Drop || step->does == Does::ResetAndDrop) CutOff(p);
    try {
        if (step->does == Does::Release) {
            if (!store_.Release(p.number, handOut))
                Log(QStringLiteral("transfer %1 no longer waited when its plain retrieval arrived").arg(p.number));
            else if (p.failed)
                Log(QStringLiteral("transfer %1: its plain retrieval's release is written").arg(p.number));
        } else {
            store_.DropPlainHandOut(p.number, handOut);
            Log(QStringLiteral("transfer %1 (user %2): its plain retrieval did not arrive (%3); the transfer stays")
                    .arg(p.number)
                    .arg(p.userName, *p.outcome == Event::Deadline ? QStringLiteral("not acknowledged in time")
                                     : *p.outcome == Event::Stop   ? QStringLiteral("not acknowledged before the stop")
                                                                   : QStringLiteral("its connection ended first")));
        }
    } catch (const BMError& e) {
        facts.storeFails = true;
        step = &transfers::Decide(Stage::OnItsWay, *p.outcome, facts);
        if (step->does == Does::TryAgain) {
            // Nothing of the transfer goes out meanwhile: to the store its
            // plain hand-out is still on its way.
            if (!p.failed)
                Log(QStringLiteral("transfer %1: store error settling its plain retrieval, tried again: %2")
                        .arg(p.number)
                        .arg(e.Description()));
            p.failed = true;
            return;
        }
        LeftWaiting(p, e.Description());
    }
    ForgetPlainReply(handOut);
}

void OnlineServer::LeftWaiting(PlainReply& p, const QString& cause) {
    const bool arrived = p.outcome == Event::Acknowledged;
    Log(QStringLiteral("transfer %1 (user %2) is left waiting at the stop: %3, but the store could not take it (%4). "
                       "The store opening next lets the transfer wait; the client %5.")
            .arg(p.number)
            .arg(p.userName,
                 arrived ? QStringLiteral("its plain retrieval arrived") : QStringLiteral("its plain retrieval did not arrive"),
                 cause, arrived ? QStringLiteral("holds a copy too") : QStringLiteral("may hold a copy too")));
    CutOff(p);
}

void OnlineServer::CutOff(PlainReply& p) {
    if (Client* c = p.clientId ? ClientById(p.clientId) : nullptr) {
        c->plainHandOut = 0;
        p.clientId = 0;
        const quint64 id = c->id;
        Log(QStringLiteral("connection %1: closing (%2)")
                .arg(id)
                .arg(p.outcome == Event::Stop ? QStringLiteral("the server stops before its retrieval was acknowledged")
                                              : QStringLiteral("its retrieval was not acknowledged in time")));
        c->socket->abort();
        Gone(id);
    }
    // The last descriptor's close resets the connection: what the peer has
    // not acknowledged never reaches it.
    if (p.fd >= 0) {
        const linger now{1, 0};
        ::setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(p.fd);
        p.fd = -1;
    }
}

void OnlineServer::ForgetPlainReply(qint64 handOut) {
    const auto it = plainReplies_.find(handOut);
    if (it == plainReplies_.end()) return;
    const PlainReply p = it->second;
    plainReplies_.erase(it);
    if (Client* c = p.clientId ? ClientById(p.clientId) : nullptr) c->plainHandOut = 0;
    if (p.fd >= 0) ::close(p.fd);
    if (stopping_ && plainReplies_.empty())
        QMetaObject::invokeMethod(this, [this] { FinishStop(); }, Qt::QueuedConnection);
}

void OnlineServer::PlainReplyGone(Client& c) {
    const qint64 handOut = std::exchange(c.plainHandOut, 0);
    const auto it = plainReplies_.find(handOut);
    if (it == plainReplies_.end()) return;
    PlainReply& p = it->second;
    // Output still waiting at the server goes with the socket.
    const WayOut way = WayOutOf(p.fd);
    if (!way.known || way.queued < p.end) {
        if (!p.lost)
            Log(QStringLiteral("connection %1: closed before its retrieval went out; the transfer stays").arg(c.id));
        p.lost = true;
    }
    p.clientId = 0;
    CheckPlainReply(handOut);
}

void OnlineServer::RetryPlainReplies(qint64 userId) {
    std::vector<qint64> due;
    for (const auto& [handOut, p] : plainReplies_)
        if (p.userId == userId && p.failed) due.push_back(handOut);
    for (qint64 handOut : due) CheckPlainReply(handOut);
}

void OnlineServer::Stop(std::function<void()> done) {
    if (stopping_) return;
    stopping_ = true;
    stopDone_ = std::move(done);
    if (listener_) listener_->close();
    // Every connection goes but those with a plain retrieval's reply on its
    // way: their outcome is awaited for a bounded time, requests unread.
    std::vector<quint64> ids;
    for (const auto& [id, c] : clients_)
        if (!c->plainHandOut) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (quint64 id : ids) {
        if (Client* c = ClientById(id)) {
            c->socket->abort();
            Gone(id);
        }
    }
    if (plainReplies_.empty()) return FinishStop();
    Log(QStringLiteral("stopping: waiting up to %1 s for %2 plain retrievals on their way")
            .arg(choices::kStopOutcomeSeconds)
            .arg(plainReplies_.size()));
    options_.timers->After(choices::kStopOutcomeSeconds * 1000, this, [this] {
        if (stopping_) FinishStop();
    });
}

void OnlineServer::FinishStop() {
    if (!stopping_) return;
    // What is left has had its time: the stop's own step of the table.
    std::vector<qint64> left;
    for (const auto& [handOut, p] : plainReplies_) left.push_back(handOut);
    for (qint64 handOut : left) {
        if (auto it = plainReplies_.find(handOut); it != plainReplies_.end() && !it->second.outcome) {
            it->second.stopDue = true;
            CheckPlainReply(handOut);
        }
    }
    // An outcome the store would not take is left to the next opening.
    left.clear();
    for (const auto& [handOut, p] : plainReplies_) left.push_back(handOut);
    for (qint64 handOut : left) {
        auto it = plainReplies_.find(handOut);
        transfers::Facts facts;
        facts.storeFails = true;
        if (transfers::Decide(Stage::OnItsWay, Event::Stop, facts).does == Does::LeaveWaiting)
            LeftWaiting(it->second, QStringLiteral("tried again until the stop"));
        ForgetPlainReply(handOut);
    }
    stopping_ = false;
    if (auto done = std::exchange(stopDone_, {})) done();
}

void OnlineServer::TransferRetrieveKept(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 40"));
    const auto w = store_.Transfer(c.userId);
    transfers::Facts facts;
    if (w) {
        facts.repeat = c.kept && c.kept->number == w->number &&
                       std::any_of(w->kept.begin(), w->kept.end(), [&](const auto& k) { return k.id == c.kept->handOut; });
        facts.room = static_cast<int>(w->kept.size()) < choices::kKeptHandOutsMax;
        facts.oldestOfAge = !w->kept.empty() && w->kept.front().handedAt + AgeSeconds() <= Utc().toSecsSinceEpoch();
    }
    const transfers::Step& step = transfers::Decide(WaitingStage(w), Event::Keep, facts);
    qint64 handOut = 0;
    switch (step.does) {
    case Does::NoteKept:
    case Does::NoteKeptForOldest:
        // Its token is in the store before it goes out.
        handOut = store_.NoteKeptHandOut(c.userId, w->number, Utc(), step.does == Does::NoteKeptForOldest);
        break;
    default:
        if (step.reply == Reply::Token) handOut = c.kept->handOut;
        break;
    }
    if (step.reply == Reply::NoWithLine) {
        Log(QStringLiteral("connection %1: transfer %2 has %3 unconfirmed retrievals, none of age: refused")
                .arg(c.id)
                .arg(w->number)
                .arg(choices::kKeptHandOutsMax));
        // Told to the minute the date has, never before the moment.
        const qint64 ofAge = w->kept.front().handedAt + AgeSeconds();
        const QDateTime from = QDateTime::fromSecsSinceEpoch((ofAge + 59) / 60 * 60, Qt::UTC);
        return Send(c, codes::kTransferRetrieveKept,
                    {kNo, QString::fromLatin1(choices::kTransferHandedOut)
                              .arg(w->record.value(1), QString::number(choices::kKeptHandOutsMax),
                                   from.toString(QString::fromLatin1(choices::kDateFormat)))});
    }
    if (step.reply != Reply::Token) return Send(c, codes::kTransferRetrieveKept, {Marker(step.reply)});
    c.kept = Client::KeptHandOut{w->number, handOut};
    Send(c, codes::kTransferRetrieveKept,
         QStringList{kYes, transfer::Token(w->number, w->digest, handOut)} +
             RetrievedRecord(w->record.mid(1), w->record.at(0).toLongLong()));
    FlushOutput(c);
    FaultPoint("TransferRetrieveKept.sent");
}

void OnlineServer::TransferConfirm(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 41"));
    const auto token = transfer::ParseToken(f[1]);
    if (!token) return Send(c, codes::kTransferConfirm, {kNotIssued, f[1]});
    const Store::TokenStanding standing = store_.Standing(c.userId, token->number, token->digest, token->handOut);
    transfers::Facts facts;
    facts.tokenNamesOne = standing.namesOne;
    facts.token = standing.handOut;
    facts.earlierToken = token->handOut == 0 && standing.earlier;
    const transfers::Step& step = transfers::Decide(standing.stage, Event::Confirm, facts);
    bool done = true;
    if (step.does == Does::Release) done = store_.Release(token->number, token->handOut);
    else if (step.does == Does::ReleaseToEarlier) done = store_.ReleaseToEarlier(c.userId, token->number, Utc());
    // What the store holds moved under the answer (it cannot, on one thread):
    // ask again.
    Send(c, codes::kTransferConfirm, {done ? Marker(step.reply) : kNotNow, f[1]});
}

void OnlineServer::TransferStatus(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 39"));
    const auto after = ParseNumber(f[2], 0, 999999999999LL);
    if (!after) return Drop(c, QStringLiteral("malformed request 39"));
    const bool stored = store_.TransferStored(c.userId, f[1], *after);
    Send(c, codes::kTransferStatus, {stored ? kYes : kNo, f[1]});
}

}  // namespace server
