// The online server's transfers of a character between installations.
#include "server/onlineclient.h"

#include "server/choices.h"
#include "server/records.h"

namespace server {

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
