// The online server's transfers of a character between installations.
#include "server/onlineclient.h"

#include "datastore/faultpoint.h"
#include "model/bmerror.h"
#include "protocol/transfer.h"
#include "server/choices.h"
#include "server/records.h"

#include <cerrno>
#include <sys/socket.h>

namespace server {

namespace {
const QString kYes = QString::fromLatin1(transfer::kYes);
const QString kNo = QString::fromLatin1(transfer::kNo);
const QString kNotIssued = QString::fromLatin1(transfer::kNotIssued);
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

void OnlineServer::TransferRetrieve(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 38"));
    // A transfer handed out on this connection and not yet released is not
    // handed out again meanwhile.
    if (c.release) return Send(c, codes::kTransferRetrieve, {kNo});
    const auto w = store_.Transfer(c.userId);
    // Nor one whose plain hand-out is still going out on another connection.
    if (!w || w->record.isEmpty() || store_.PlainOnItsWay(w->number))
        return Send(c, codes::kTransferRetrieve, {kNo});
    if (!StillOpen(c)) {
        Log(QStringLiteral("connection %1: closed before its retrieval was answered; the transfer stays").arg(c.id));
        return;
    }
    // Request 38 has no confirm: its hand-out, noted before the reply goes
    // out, is the one the transfer goes to once the reply is in the kernel's
    // hands; until then a confirm of another hand-out is asked to come
    // again. A store that cannot note it refuses the retrieval instead.
    const qint64 handOut = store_.NoteHandOut(c.userId, w->number, Store::HandOut::Plain, Now());
    Send(c, codes::kTransferRetrieve, QStringList{kYes} + RetrievedRecord(w->record.mid(1), w->record.at(0).toLongLong()));
    FlushOutput(c);
    c.release = Client::Release{c.userId, w->number, handOut};
    ReleaseWhenWritten(c);
}

void OnlineServer::ReleaseWhenWritten(Client& c) {
    if (!c.release || c.socket->bytesToWrite() > 0) return;
    // All of it is with the kernel, which sends it also when the connection
    // is being closed: the character has gone out.
    const Client::Release r = *std::exchange(c.release, std::nullopt);
    try {
        if (!store_.ReleaseTransfer(r.userId, r.number, r.handOut))
            Log(QStringLiteral("connection %1: transfer %2 no longer waited when its retrieval went out").arg(c.id).arg(r.number));
    } catch (const BMError& e) {
        Log(QStringLiteral("connection %1: store error releasing transfer %2: %3").arg(c.id).arg(r.number).arg(e.Description()));
    }
}

void OnlineServer::RetrievalUndelivered(Client& c) {
    const std::optional<Client::Release> r = std::exchange(c.release, std::nullopt);
    if (!r) return;
    Log(QStringLiteral("connection %1: closed before its retrieval went out; the transfer stays").arg(c.id));
    try {
        store_.HandOutUndelivered(r->handOut);
    } catch (const BMError& e) {
        // Until the store is written again, confirms of the transfer are
        // asked to come again.
        Log(QStringLiteral("connection %1: store error on an undelivered retrieval of transfer %2: %3")
                .arg(c.id)
                .arg(r->number)
                .arg(e.Description()));
    }
}

void OnlineServer::TransferRetrieveKept(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 40"));
    const auto w = store_.Transfer(c.userId);
    if (!w || w->record.isEmpty()) return Send(c, codes::kTransferRetrieveKept, {kNo});
    // It stays waiting until a confirm says where it went; this hand-out's
    // token is in the store before it goes out.
    const qint64 handOut = store_.NoteHandOut(c.userId, w->number, Store::HandOut::Kept, Now());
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
    switch (store_.ConfirmHandOut(c.userId, token->number, token->digest, token->handOut, Now())) {
    case Store::Confirm::Released: marker = transfer::kYes; break;
    case Store::Confirm::Elsewhere: marker = transfer::kElsewhere; break;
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
