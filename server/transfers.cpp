// The online server's transfers of a character between installations.
#include "server/onlineclient.h"

#include "server/choices.h"
#include "server/records.h"

namespace server {

void OnlineServer::TransferUpload(Client& c, const QStringList& f) {
    QString why;
    const auto rec = ParseUpload(f, &why);
    if (!rec) {
        Log(QStringLiteral("connection %1: character record of request 36 refused: %2").arg(c.id).arg(why));
        return Send(c, codes::kTransferUpload, {QStringLiteral("#F"), QString::fromLatin1(choices::kBadRecord).arg(why)});
    }
    if (rec->onlineId != 0 && !OwnCharacter(c, rec->onlineId)) {
        if (store_.Character(rec->onlineId))
            return Send(c, codes::kTransferUpload, {QStringLiteral("#F"), QString::fromLatin1(choices::kForeignCharacter)});
    }
    if (!store_.PutTransfer(c.userId, QStringList{Num(rec->onlineId)} + rec->fields, Now()))
        return Send(c, codes::kTransferUpload, {QStringLiteral("#F"), QString::fromLatin1(choices::kTransferWaiting)});
    Send(c, codes::kTransferUpload, {QStringLiteral("#S")});
}

void OnlineServer::TransferCheck(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 37"));
    if (store_.HasTransfer(c.userId)) return Send(c, codes::kTransferCheck, {QStringLiteral("#F"), QString::fromLatin1(choices::kTransferWaiting)});
    Send(c, codes::kTransferCheck, {QStringLiteral("#S")});
}

void OnlineServer::TransferRetrieve(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 38"));
    const auto rec = store_.TakeTransfer(c.userId);
    if (!rec || rec->isEmpty()) return Send(c, codes::kTransferRetrieve, {QStringLiteral("#F")});
    const qint64 onlineId = rec->at(0).toLongLong();
    Send(c, codes::kTransferRetrieve, QStringList{QStringLiteral("#S")} + RetrievedRecord(rec->mid(1), onlineId));
}

}  // namespace server
