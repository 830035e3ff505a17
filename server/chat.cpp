// The online server's chat rooms and private messages.
#include "server/onlineclient.h"

#include "server/choices.h"
#include "server/records.h"

#include <algorithm>

namespace server {

void OnlineServer::PrivateMessage(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 14"));
    const QString& to = f[1];
    const QString& text = f[2];
    // Every outcome, refusals included, is a "#S" reply carrying a line for the sender to show.
    auto answer = [&](const QString& line) { Send(c, codes::kPrivateMessage, {QStringLiteral("#S"), line}); };
    // An empty line and an overlong one get the same message.
    if (text.isEmpty() || text.size() > choices::kLineMax) return answer(QString::fromLatin1(choices::kMessageTooLong));
    const auto recipient = store_.UserByName(to);
    if (!recipient) return answer(QString::fromLatin1(choices::kNoSuchUser).arg(to));
    // The line carries the sender's logged-in name, not a name taken from the request.
    const QString line = QString::fromLatin1(choices::kMessageFrom).arg(c.userName, text);
    // A recipient who is connected and not closing gets it at once. Otherwise it is stored, unless
    // the stored count has reached kStoredMessagesMax.
    if (Client* r = ClientOfUser(recipient->id); r && !r->closing) {
        SendUnasked(*r, codes::kPrivateMessage, {line});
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
    // Zeroed before the lookup, so a second call returns at once, and a room id missing from
    // rooms_ is still cleared.
    c.roomId = 0;
    if (it == rooms_.end()) return;
    auto& m = it->second.members;
    m.erase(std::remove(m.begin(), m.end(), c.id), m.end());
    // Copied before the room can be erased, since m refers into it. The leaver is already removed,
    // so it is not told of its own leaving.
    const std::vector<quint64> others = m;
    if (m.empty()) {
        rooms_.erase(it);
        RoomsChanged();
    }
    const auto plain = wire::Frame(codes::kChatterLeft, {c.userName, QString::fromLatin1(choices::kChatLeft)});
    if (!plain) return;
    // Framed once and sent as it is to each remaining member.
    for (quint64 id : others)
        if (Client* o = ClientById(id)) SendUnaskedFramed(*o, *plain);
}

void OnlineServer::JoinRoom(Client& c, qint64 roomId) {
    // operator[] creates the room when the id is new, which CreateRoom relies on; no size check is
    // made here.
    Room& room = rooms_[roomId];
    // Copied before the joiner is added, so only those already in the room hear of the entry.
    const std::vector<quint64> others = room.members;
    room.members.push_back(c.id);
    c.roomId = roomId;
    const auto plain = wire::Frame(codes::kChatterEntered, {c.userName, QString::fromLatin1(choices::kChatEntered)});
    if (!plain) return;
    for (quint64 id : others)
        if (Client* o = ClientById(id)) SendUnaskedFramed(*o, *plain);
}

void OnlineServer::ListRooms(Client& c, const QStringList& f) {
    if (f.size() != 1) return Drop(c, QStringLiteral("malformed request 15"));
    // Asked for far more often than rooms come and go: made once per change.
    if (!roomList_) {
        if (rooms_.empty()) {
            roomList_ = wire::Frame(codes::kListRooms, {QStringLiteral("#F")});
        } else {
            QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(rooms_.size()))};
            for (const auto& [id, room] : rooms_) out << Num(id) << room.name;
            roomList_ = wire::Frame(codes::kListRooms, out);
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
    // Ids only grow, so a removed room's id is not given to a new room.
    const qint64 id = nextRoom_++;
    rooms_[id].name = name;
    RoomsChanged();
    JoinRoom(c, id);
    // The reply has no "#S" marker: just the new id and the name.
    Send(c, codes::kCreateRoom, {Num(id), name});
}

void OnlineServer::JoinRoomRequest(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 17"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    auto it = id ? rooms_.find(*id) : rooms_.end();
    if (it == rooms_.end()) return Send(c, codes::kJoinRoom, {QStringLiteral("#F1")});
    // Asking for the room one is already in skips leaving and the size check, and still answers
    // "#S".
    if (c.roomId != *id) {
        if (static_cast<int>(it->second.members.size()) >= choices::kRoomSize) return Send(c, codes::kJoinRoom, {QStringLiteral("#F2")});
        LeaveRoom(c);
        JoinRoom(c, *id);
    }
    // rooms_[*id] finds the room joined above; leaving a different room cannot erase this one.
    Send(c, codes::kJoinRoom, {QStringLiteral("#S"), Num(*id), rooms_[*id].name});
}

void OnlineServer::LeaveRoomRequest(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 18"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    // No reply either way: an id that is not the current room is ignored.
    if (id && c.roomId == *id) LeaveRoom(c);
}

void OnlineServer::RoomUsers(Client& c, const QStringList& f) {
    if (f.size() != 2) return Drop(c, QStringLiteral("malformed request 19"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    if (!id || c.roomId != *id) return Send(c, codes::kRoomUsers, {QStringLiteral("#F")});
    const Room& room = rooms_[*id];
    QStringList out = {QStringLiteral("#S"), Num(static_cast<qint64>(room.members.size()))};
    for (quint64 m : room.members)
        if (const Client* o = ClientById(m)) out << o->userName;
    // The count is set from the names actually found: three members with one connection gone give
    // "2".
    out[1] = Num(out.size() - 2);
    Send(c, codes::kRoomUsers, out);
}

void OnlineServer::SayLine(Client& c, const QStringList& f) {
    if (f.size() != 3) return Drop(c, QStringLiteral("malformed request 20"));
    const auto id = ParseNumber(f[1], 1, kInt32Max);
    const QString& text = f[2];
    // Each refusal is only logged, and the sender gets no reply.
    if (!id || c.roomId != *id || text.isEmpty() || text.size() > choices::kLineMax) {
        Log(QStringLiteral("connection %1: chat line refused").arg(c.id));
        return;
    }
    // The speaker is the logged-in user; the sender prints its own line.
    const QString speaker = QString::fromLatin1(choices::kChatSays).arg(c.userName);
    // Framed once; each member's copy differs only by its key.
    const auto plain = wire::Frame(codes::kChatLine, {speaker, text});
    if (!plain) {
        Log(QStringLiteral("connection %1: chat line holds a field that cannot be sent").arg(c.id));
        return;
    }
    const std::vector<quint64> members = rooms_[*id].members;
    for (quint64 m : members)
        if (m != c.id)
            if (Client* o = ClientById(m)) SendUnaskedFramed(*o, *plain);
}

}  // namespace server
