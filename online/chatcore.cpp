/*
 * Implements the chat rules. The windows' buttons send requests through the online core, and the
 * reply handlers that InstallHandlers registers decide where each incoming line is shown: the room
 * window, the trading post's log, or the online window's status log. The shared state is ChatNum
 * and the three view pointers, which the windows set and clear themselves. A room becomes current
 * only when a created or join reply reaches Open_Room, which gets a room view from the opener and
 * then asks the server for that room's users.
 */
#include "online/chatcore.h"

#include "datastore/recordset.h"
#include "model/bmerror.h"
#include "model/leadingnumber.h"
#include "online/replynumbers.h"
#include "online/uploadcore.h"
#include "online/uploadview.h"
#include "protocol/codes.h"

namespace codes = wire::codes;

using namespace online;

namespace {
// Shown in the room window when the connection is down. It is checked before sending so that the
// echo and the clearing of the box follow only a line that went out.
const QString kNotConnected = QStringLiteral("Not connected to the server: nothing was sent.");
}

// A function-local static, so there is one ChatCore for the whole program, built on first use.
// ResetChat clears its state; it does not replace the object.
ChatCore& Chat() {
    static ChatCore core;
    return core;
}

void ResetChat() { Chat().Reset(); }

Int16 Leading_Count(const QString& field) { return num::CInt(mdlPublic::LeadingValue(field)); }

// Forgets the windows without touching them, and drops the room opener. Until InstallChat sets the
// opener again, Open_Room can only reuse a room view that is already registered.
void ChatCore::Reset() {
    ChatNum = 0;
    room_ = nullptr;
    list_ = nullptr;
    trade_ = nullptr;
    openRoom_ = nullptr;
}

// Each handler captures this, which is the single static instance returned by Chat().
void ChatCore::InstallHandlers() {
    UploadCore& o = Online();
    o.SetReplyHandler(codes::kPrivateMessage, [this](const wire::Fields& r) { Reply_Message(r); });
    o.SetReplyHandler(codes::kListRooms, [this](const wire::Fields& r) { Reply_Chatroom_List(r); });
    o.SetReplyHandler(codes::kCreateRoom, [this](const wire::Fields& r) { Reply_Chatroom_Created(r); });
    o.SetReplyHandler(codes::kJoinRoom, [this](const wire::Fields& r) { Reply_Join_Chatroom(r); });
    o.SetReplyHandler(codes::kRoomUsers, [this](const wire::Fields& r) { Reply_Chatroom_Users(r); });
    o.SetReplyHandler(codes::kChatLine, [this](const wire::Fields& r) { Reply_Chat_Line(r); });
    o.SetReplyHandler(codes::kChatterEntered, [this](const wire::Fields& r) { Reply_Chatter_Entered(r); });
    o.SetReplyHandler(codes::kChatterLeft, [this](const wire::Fields& r) { Reply_Chatter_Left(r); });
}

// The text is dropped when the online window has no view.
void ChatCore::Online_Log(const QString& text, Int32 color) {
    if (IUploadView* v = Online().View()) v->PrintStatus(text, color);
}

// --- sending -------------------------------------------------------------------

bool ChatCore::Send_Message(const QString& user, const QString& text) {
    // Text is checked before the user, so with both empty only the missing message is reported.
    if (text.isEmpty()) {
        Online_Log(QStringLiteral("No message to send."), White);
        return false;
    }
    if (user.isEmpty()) {
        Online_Log(QStringLiteral("Enter User Name to send message to."), White);
        return false;
    }
    // Refused (with its line) when not connected: the window stays open
    // with what was typed.
    return Online().Send_Request(codes::kPrivateMessage, {user, text});
}

// Clears the list before asking, so old rooms are gone even when the reply reports no rooms.
void ChatCore::Refresh_Rooms() {
    if (list_) list_->ClearRooms();
    Online().Send_Request(codes::kListRooms, {});
}

// One room at a time. An empty name, or no list window, is sent as "No Name".
void ChatCore::cmdCreate_Click() {
    if (room_) {
        Online_Log(QStringLiteral("Leave current chatroom before creating a new one."), White);
        return;
    }
    const QString name = list_ ? list_->RoomName() : QString();
    Online().Send_Request(codes::kCreateRoom, {name.isEmpty() ? QStringLiteral("No Name") : name});
}

void ChatCore::cmdJoin_Click() {
    if (room_) {
        Online_Log(QStringLiteral("Leave current chatroom before joining another one."), White);
        return;
    }
    // No list window counts the same as no selection.
    const auto number = list_ ? list_->SelectedRoom() : std::nullopt;
    if (!number) {
        Online_Log(QStringLiteral("Please select a chatroom."), White);
        return;
    }
    Online().Send_Request(codes::kJoinRoom, {QString::number(*number)});
}

// The reply fills the user list only when it is empty (see Reply_Chatroom_Users).
void ChatCore::Refresh_List() { Online().Send_Request(codes::kRoomUsers, {QString::number(ChatNum)}); }

void ChatCore::cmdSendMessage_Click() {
    if (!room_) return;
    const QString text = room_->Message();
    if (text.isEmpty()) {
        room_->PrintStatus(QStringLiteral("Type something to say."), Black);
        return;
    }
    // The echo shows only a line that went out.
    if (!Online().Is_Connected()) {
        room_->PrintStatus(kNotConnected, Red);
        return;
    }
    // When the request is refused, the typed text stays in the box.
    if (!Online().Send_Request(codes::kChatLine, {QString::number(ChatNum), text})) return;
    room_->PrintStatus2(QStringLiteral("You said: "), Red);
    room_->PrintStatus(text, Black);
    room_->ClearMessage();
}

void ChatCore::cmdSendToUser_Click() {
    if (!room_) return;
    const QString text = room_->Message();
    if (text.isEmpty()) {
        room_->PrintStatus(QStringLiteral("Type something to say."), Black);
        return;
    }
    // The user is checked after the text, and a missing selection is reported in the online
    // window's log, not the room's.
    const auto user = room_->SelectedUser();
    if (!user) {
        Online_Log(QStringLiteral("Select a User to send a message to."), White);
        return;
    }
    if (!Online().Is_Connected()) {
        room_->PrintStatus(kNotConnected, Red);
        return;
    }
    // A private message gets no echo in the room, and the box is cleared only when it went out.
    if (Online().Send_Request(codes::kPrivateMessage, {*user, text})) room_->ClearMessage();
}

// room_ is cleared whether or not the leave request went out, so later room lines are refused by
// Room_Open_For_Traffic. ChatNum keeps its old value.
void ChatCore::Room_Unload() {
    if (Online().Is_Connected()) Online().Send_Request(codes::kLeaveRoom, {QString::number(ChatNum)});
    room_ = nullptr;
}

// --- replies -------------------------------------------------------------------

void ChatCore::Reply_Message(const wire::Fields& r) {
    // Arrives at any time, like the notice: a fault is shown and the
    // dispatching goes on.
    try {
        // With the "#S" marker the text is field 3; otherwise field 2 is the text. The room window
        // comes first, then the trading post, then the online log.
        const QString text = r.Text(2) == QLatin1String("#S") ? r.Text(3) : r.Text(2);
        if (room_)
            room_->PrintStatus(text, Red);
        else if (trade_)
            trade_->PrintStatus(text, Orange);
        else
            Online_Log(text, Orange);
    } catch (const BMError& e) {
        Show_Unexpected_Error(e);
    }
}

void ChatCore::Reply_Chatroom_List(const wire::Fields& r) {
    if (r.Text(2) != QLatin1String("#S")) {
        Online_Log(QStringLiteral("No Chatrooms available."), Red);
        return;
    }
    // Field 3 holds the count, then one pair per room: room i has its number in field 2i+2 and its
    // name in field 2i+3. For n = 2, the rooms are in fields 4–5 and 6–7.
    const Int16 n = Leading_Count(r.Text(3));
    Online_Log(QString::number(n) + QStringLiteral(" Chatroom(s) Found."), Yellow);
    // A list that was closed meanwhile has nothing to fill.
    if (!list_) return;
    for (int i = 1; i <= n; ++i)
        list_->AddRoom(r.Text(2 * i + 3), replynumbers::Field32(r.Text(2 * i + 2)));
}

void ChatCore::Open_Room(Int32 number, const QString& name) {
    // Reuses the current room window, or else asks the opener for one. With neither, nothing
    // changes and ChatNum keeps its old value.
    IChatRoomView* room = room_ ? room_ : (openRoom_ ? openRoom_() : nullptr);
    if (!room) return;
    // room_ and ChatNum are set before Refresh_List, so the users request carries the new room's
    // number.
    room_ = room;
    ChatNum = number;
    Refresh_List();
    room->SetCaption(QStringLiteral("Chatroom: ") + name);
    if (list_) list_->CloseList();
}

void ChatCore::Reply_Chatroom_Created(const wire::Fields& r) {
    // The number is in field 2 and the name in field 3. No marker is checked here.
    Open_Room(replynumbers::Field32(r.Text(2)), r.Text(3));
}

void ChatCore::Reply_Join_Chatroom(const wire::Fields& r) {
    // Markers other than these three are ignored without a line.
    const QString marker = r.Text(2);
    if (marker == QLatin1String("#S"))
        Open_Room(replynumbers::Field32(r.Text(3)), r.Text(4));
    else if (marker == QLatin1String("#F1"))
        Online_Log(QStringLiteral("Cannot join chatroom, it no longer exists."), White);
    else if (marker == QLatin1String("#F2"))
        Online_Log(QStringLiteral("Cannot join chatroom, Chatroom has maximum users."), White);
}

void ChatCore::Reply_Chatroom_Users(const wire::Fields& r) {
    if (r.Text(2) != QLatin1String("#S")) {
        Online_Log(QStringLiteral("No chatters in room error"), Red);
        return;
    }
    const Int16 n = Leading_Count(r.Text(3));
    Online_Log(QString::number(n) + QStringLiteral(" User(s) in Chatroom."), Yellow);
    // Filled once, when the room opens; a room closed meanwhile is left alone.
    if (!room_ || room_->UserCount() > 0) return;
    // Names are in fields 4 to n+3, and each one's item data is its position. For n = 3, the names
    // are fields 4, 5 and 6, with data 1, 2 and 3.
    for (int i = 1; i <= n; ++i) room_->AddUser(r.Text(i + 3), i);
}

bool ChatCore::Room_Open_For_Traffic() {
    // Room traffic that arrives with no room open is dropped, with a note in the online log.
    if (room_) return true;
    Online_Log(QStringLiteral("Error, recieving message from a chatroom."), White);
    return false;
}

void ChatCore::Reply_Chat_Line(const wire::Fields& r) {
    if (!Room_Open_For_Traffic()) return;
    room_->PrintStatus2(r.Text(2), Blue);
    room_->PrintStatus(r.Text(3), Black);
}

void ChatCore::Reply_Chatter_Entered(const wire::Fields& r) {
    if (!Room_Open_For_Traffic()) return;
    // Field 2 is the chatter's name and field 3 the rest of the notice. The newcomer's item data
    // is the current count plus one.
    room_->PrintStatus(r.Text(2) + r.Text(3), Green);
    room_->AddUser(r.Text(2), room_->UserCount() + 1);
}

void ChatCore::Reply_Chatter_Left(const wire::Fields& r) {
    if (!Room_Open_For_Traffic()) return;
    room_->PrintStatus(r.Text(2) + r.Text(3), Green);
    // When the name is not listed, only the notice appears.
    room_->RemoveUser(r.Text(2));
}
