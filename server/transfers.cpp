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
    const std::optional<Store::WaitingTransfer> w = store_.Transfer(c.userId);
    if (!w || w->record.isEmpty()) return Send(c, codes::kTransferRetrieve, {kNo});
    if (!StillOpen(c)) {
        Log(QStringLiteral("connection %1: closed before its retrieval was answered; the transfer stays").arg(c.id));
        return;
    }
    // Request 38 has no confirm: the transfer leaves the store once its
    // reply is in the kernel's hands, on a connection still open. A store
    // that cannot take that change refuses the retrieval instead, or the
    // character would go out and still wait here.
    store_.NoteHandOut(c.userId, w->number, Now());
    Send(c, codes::kTransferRetrieve, QStringList{kYes} + RetrievedRecord(w->record.mid(1), w->record.at(0).toLongLong()));
    FlushOutput(c);
    c.release = Client::Release{c.userId, w->number};
    ReleaseWhenWritten(c);
}

void OnlineServer::ReleaseWhenWritten(Client& c) {
    if (!c.release || c.socket->bytesToWrite() > 0) return;
    const Client::Release r = *std::exchange(c.release, std::nullopt);
    if (c.closing || c.socket->state() != QAbstractSocket::ConnectedState) {
        Log(QStringLiteral("connection %1: closed before its retrieval went out; the transfer stays").arg(c.id));
        return;
    }
    try {
        store_.ReleaseTransfer(r.userId, r.number);
    } catch (const BMError& e) {
        Log(QStringLiteral("connection %1: store error releasing transfer %2: %3").arg(c.id).arg(r.number).arg(e.Description()));
    }
}

void OnlineServer::TransferRetrieveKept(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 40"));
    const std::optional<Store::WaitingTransfer> w = store_.Transfer(c.userId);
    if (!w || w->record.isEmpty()) return Send(c, codes::kTransferRetrieveKept, {kNo});
    // It stays waiting until the game confirms it has stored it.
    Send(c, codes::kTransferRetrieveKept,
         QStringList{kYes, transfer::Token(w->number, w->digest)} +
             RetrievedRecord(w->record.mid(1), w->record.at(0).toLongLong()));
    FlushOutput(c);
    FaultPoint("TransferRetrieveKept.sent");
}

void OnlineServer::TransferConfirm(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 41"));
    const auto token = transfer::ParseToken(f[1]);
    if (!token) return Drop(c, QStringLiteral("malformed request 41"));
    store_.ReleaseTransfer(c.userId, token->number);
    Send(c, codes::kTransferConfirm, {kYes, f[1]});
}

void OnlineServer::TransferStatus(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 39"));
    const auto after = ParseNumber(f[2], 0, 999999999999LL);
    if (!after) return Drop(c, QStringLiteral("malformed request 39"));
    const bool stored = store_.TransferStored(c.userId, f[1], *after);
    Send(c, codes::kTransferStatus, {stored ? kYes : kNo, f[1]});
}

}  // namespace server
