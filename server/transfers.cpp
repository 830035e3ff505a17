// The online server's transfers of a character between installations.
#include "server/onlineclient.h"

#include "datastore/faultpoint.h"
#include "model/bmerror.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "server/records.h"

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
    // Kept as it came: its digest is the one the game took of what it sent.
    if (!store_.PutTransfer(c.userId, f.mid(1), Now()))
        return Send(c, codes::kTransferUpload, {kNo, QString::fromLatin1(choices::kTransferWaiting)});
    FaultPoint("TransferUpload.stored");
    Send(c, codes::kTransferUpload, {kYes});
}

void OnlineServer::TransferCheck(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 37"));
    if (store_.HasTransfer(c.userId)) return Send(c, codes::kTransferCheck, {kNo, QString::fromLatin1(choices::kTransferWaiting)});
    Send(c, codes::kTransferCheck, {kYes});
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
    if (!w || w->record.isEmpty()) return Send(c, codes::kTransferRetrieve, {kNo});
    // A transfer is not handed out again while a plain hand-out's reply is
    // on its way.
    if (store_.PlainOnItsWay(w->number)) return Send(c, codes::kTransferRetrieve, {kNo});
    if (!StillOpen(c)) {
        Log(QStringLiteral("connection %1: closed before its retrieval was answered; the transfer stays").arg(c.id));
        return;
    }
    // Without a descriptor of its own the server could not see the peer's
    // acknowledgement once the socket is closed.
    const int fd = ::dup(static_cast<int>(c.socket->socketDescriptor()));
    if (fd < 0) {
        Log(QStringLiteral("connection %1: its retrieval cannot be followed (error %2), refused").arg(c.id).arg(errno));
        return Send(c, codes::kTransferRetrieve, {kNo});
    }
    // Its hand-out is noted before the reply goes out; the transfer goes to
    // it once the peer has acknowledged all of the reply. A store that
    // cannot note it refuses the retrieval instead. Behind output that
    // already waits at the server the reply cannot reach the kernel as it is
    // sent: a store opened after a crash must not count it as arrived.
    const bool inKernel = c.socket->bytesToWrite() == 0 && c.output.isEmpty();
    qint64 handOut = 0;
    try {
        handOut = store_.NotePlainHandOut(c.userId, w->number, Utc(), inKernel);
        if (handOut > 0) FaultPoint("TransferRetrieve.noted");
    } catch (const BMError&) {
        ::close(fd);
        throw;
    }
    // A hand-out kept until confirmed, not yet of age, holds the transfer:
    // only a confirm settles it meanwhile.
    if (handOut == 0) {
        ::close(fd);
        return Send(c, codes::kTransferRetrieve, {kNo});
    }
    Send(c, codes::kTransferRetrieve, QStringList{kYes} + RetrievedRecord(w->record.mid(1), w->record.at(0).toLongLong()));
    // Where the reply ends in all the connection ever sent: what the kernel
    // has had, what waits at the socket, and this turn's output up to it.
    const quint64 end = WayOutOf(fd).queued + static_cast<quint64>(c.socket->bytesToWrite()) +
                        static_cast<quint64>(c.output.size());
    FlushOutput(c);
    StartPlainReply(c, w->number, handOut, fd, end, inKernel);
}

void OnlineServer::StartPlainReply(Client& c, qint64 number, qint64 handOut, int fd, quint64 end, bool inKernel) {
    PlainReply p;
    p.userId = c.userId;
    p.number = number;
    p.handOut = handOut;
    p.clientId = c.id;
    p.fd = fd;
    p.end = end;
    p.inKernel = p.storedInKernel = inKernel;
    c.plainHandOut = handOut;
    plainReplies_[handOut] = p;
    options_.timers->After(choices::kPlainReplyDeadlineSeconds * 1000, this, [this, handOut] {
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
    const WayOut way = WayOutOf(p.fd);
    if (way.known) p.inKernel = way.queued >= p.end;
    const bool arrived = way.known && way.acknowledged >= p.end;
    const bool undelivered = !arrived && (p.lost || way.ended || p.overdue);
    try {
        if (arrived) {
            if (!store_.ReleaseTransfer(p.userId, p.number, handOut))
                Log(QStringLiteral("transfer %1 no longer waited when its plain retrieval arrived").arg(p.number));
            if (p.failed) Log(QStringLiteral("transfer %1: its plain retrieval's release is written").arg(p.number));
            return EndPlainReply(handOut, false);
        }
        if (undelivered) {
            store_.DropHandOut(handOut);
            Log(QStringLiteral("transfer %1: its plain retrieval did not arrive; the transfer stays").arg(p.number));
            return EndPlainReply(handOut, true);
        }
        // What a store opened after a crash goes by.
        if (p.inKernel != p.storedInKernel) {
            store_.PlainInKernel(handOut, p.inKernel);
            p.storedInKernel = p.inKernel;
        }
        p.failed = false;
    } catch (const BMError& e) {
        // Nothing of the transfer goes out meanwhile: to the store its plain
        // hand-out is still on its way.
        if (!p.failed)
            Log(QStringLiteral("transfer %1: store error settling its plain retrieval, tried again: %2")
                    .arg(p.number)
                    .arg(e.Description()));
        p.failed = true;
    }
}

void OnlineServer::EndPlainReply(qint64 handOut, bool reset) {
    const auto it = plainReplies_.find(handOut);
    if (it == plainReplies_.end()) return;
    const PlainReply p = it->second;
    plainReplies_.erase(it);
    Client* c = p.clientId ? ClientById(p.clientId) : nullptr;
    if (c) c->plainHandOut = 0;
    if (reset && p.fd >= 0) {
        // The last descriptor's close resets the connection: what the peer
        // has not acknowledged never reaches it.
        const linger now{1, 0};
        ::setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    if (reset && c) {
        const quint64 id = c->id;
        Log(QStringLiteral("connection %1: closing (%2)")
                .arg(id)
                .arg(p.overdue ? QStringLiteral("its retrieval was not acknowledged in time")
                               : QStringLiteral("its retrieval was cut off")));
        c->socket->abort();
        Gone(id);
    }
    if (p.fd >= 0) ::close(p.fd);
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

void OnlineServer::TransferRetrieveKept(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 40"));
    const auto w = store_.Transfer(c.userId);
    if (!w || w->record.isEmpty()) return Send(c, codes::kTransferRetrieveKept, {kNo});
    // A plain hand-out of it may still take it: nothing else goes out
    // until that is settled.
    if (store_.PlainOnItsWay(w->number)) return Send(c, codes::kTransferRetrieveKept, {kNotNow});
    // It stays waiting until a confirm says where it went; this hand-out's
    // token is in the store before it goes out. A repeat on this connection
    // gets the same hand-out.
    const qint64 reuse = c.kept && c.kept->number == w->number ? c.kept->handOut : 0;
    QDateTime until;
    const qint64 handOut = store_.NoteKeptHandOut(c.userId, w->number, Utc(), reuse, &until);
    if (handOut == 0) {
        Log(QStringLiteral("connection %1: transfer %2 has %3 unconfirmed retrievals, none of age: refused")
                .arg(c.id)
                .arg(w->number)
                .arg(choices::kKeptHandOutsMax));
        // Told to the minute the date has, never before the moment.
        const QDateTime from = QDateTime::fromSecsSinceEpoch((until.toSecsSinceEpoch() + 59) / 60 * 60, Qt::UTC);
        return Send(c, codes::kTransferRetrieveKept,
                    {kNo, QString::fromLatin1(choices::kTransferHandedOut)
                              .arg(w->record.value(1), QString::number(choices::kKeptHandOutsMax),
                                   from.toString(QString::fromLatin1(choices::kDateFormat)))});
    }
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
    const char* marker = transfer::kNotIssued;
    switch (store_.ConfirmHandOut(c.userId, token->number, token->digest, token->handOut, Utc())) {
    case Store::Confirm::Released: marker = transfer::kYes; break;
    case Store::Confirm::Elsewhere: marker = transfer::kElsewhere; break;
    case Store::Confirm::Withdrawn: marker = transfer::kWithdrawn; break;
    case Store::Confirm::NotIssued: marker = transfer::kNotIssued; break;
    case Store::Confirm::PlainOnItsWay: marker = transfer::kNotNow; break;
    }
    Send(c, codes::kTransferConfirm, {QString::fromLatin1(marker), f[1]});
}

void OnlineServer::TransferStatus(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 39"));
    const auto after = ParseNumber(f[2], 0, 999999999999LL);
    if (!after) return Drop(c, QStringLiteral("malformed request 39"));
    const bool stored = store_.TransferStored(c.userId, f[1], *after);
    Send(c, codes::kTransferStatus, {stored ? kYes : kNo, f[1]});
}

}  // namespace server
