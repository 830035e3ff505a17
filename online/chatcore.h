#pragma once
// Private messages and chat rooms, without widgets: the buttons' rules, the
// replies 14 to 22 and where each incoming line is shown. The three windows
// (frmSendMsg, frmViewChat, frmChatRoom) implement the views below.
#include "model/numeric.h"
#include "model/programstate.h"
#include "protocol/wire.h"

#include <QString>
#include <functional>
#include <optional>

namespace online {
constexpr Int32 Orange = 0x80FF;
constexpr Int32 Blue = 0xFF0000;
constexpr Int32 Black = 0;
}  // namespace online

// A window's status log.
class IStatusLog {
public:
    virtual ~IStatusLog() = default;
    virtual void PrintStatus(const QString& text, Int32 color) = 0;
};

// The room window.
class IChatRoomView : public IStatusLog {
public:
    // Continues the current line (no line end).
    virtual void PrintStatus2(const QString& text, Int32 color) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    // The user list sorts itself.
    virtual void AddUser(const QString& name, Int32 itemData) = 0;
    // Removes the entry whose whole text is the name, ignoring case, and
    // selects a neighbour; false when there is none.
    virtual bool RemoveUser(const QString& name) = 0;
    virtual int UserCount() const = 0;
    // The selected user's name; nothing when none is selected.
    virtual std::optional<QString> SelectedUser() const = 0;
    virtual QString Message() const = 0;
    virtual void ClearMessage() = 0;
};

// The room list window.
class IRoomListView {
public:
    virtual ~IRoomListView() = default;
    virtual void ClearRooms() = 0;
    virtual void AddRoom(const QString& name, Int32 number) = 0;
    // The selected room's number; nothing when none is selected.
    virtual std::optional<Int32> SelectedRoom() const = 0;
    virtual QString RoomName() const = 0;
    virtual void CloseList() = 0;
};

class ChatCore {
public:
    // The number of the room the room window shows.
    Int32 ChatNum = 0;

    // The open windows (nullptr when closed). The room opener shows the room
    // window (creating it when needed) and returns its view.
    void SetRoomOpener(std::function<IChatRoomView*()> open) { openRoom_ = std::move(open); }
    void SetRoomView(IChatRoomView* room) { room_ = room; }
    IChatRoomView* RoomView() const { return room_; }
    void SetListView(IRoomListView* list) { list_ = list; }
    IRoomListView* ListView() const { return list_; }
    // The trading post's log, while that window is open.
    void SetTradeLog(IStatusLog* log) { trade_ = log; }

    // frmSendMsg "Send": true when the message went out (the window closes).
    bool Send_Message(const QString& user, const QString& text);
    // frmViewChat
    void Refresh_Rooms();
    void cmdCreate_Click();
    void cmdJoin_Click();
    // frmChatRoom
    void Refresh_List();
    void cmdSendMessage_Click();
    void cmdSendToUser_Click();
    // The room window closes: the server is told while the connection is up.
    void Room_Unload();

    // Replies.
    void Reply_Message(const wire::Fields& r);
    void Reply_Chatroom_List(const wire::Fields& r);
    void Reply_Chatroom_Created(const wire::Fields& r);
    void Reply_Join_Chatroom(const wire::Fields& r);
    void Reply_Chatroom_Users(const wire::Fields& r);
    void Reply_Chat_Line(const wire::Fields& r);
    void Reply_Chatter_Entered(const wire::Fields& r);
    void Reply_Chatter_Left(const wire::Fields& r);

    // Registers the reply handlers with the online core.
    void InstallHandlers();
    void Reset();

private:
    void Online_Log(const QString& text, Int32 color);
    void Open_Room(Int32 number, const QString& name);
    bool Room_Open_For_Traffic();

    IChatRoomView* room_ = nullptr;
    IRoomListView* list_ = nullptr;
    IStatusLog* trade_ = nullptr;
    std::function<IChatRoomView*()> openRoom_;
};

ChatCore& Chat();

// A numeric field as the replies' counts read it: its leading number, 0
// when it has none, rounded half to even into 16 bits.
Int16 Leading_Count(const QString& field);

void ResetChat();
BM_PROGRAM_STATE_RESET(8, "chat", ResetChat)
