// Private messages and chat rooms: where each reply goes, the buttons'
// refusals, the room window's list and log, and two users on the real
// server.
#include "online/chatcore.h"
#include "online/frmchat.h"
#include "online_fakes.h"
#include "model/bmerror.h"
#include "support/scripted_boxes.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// FakeRoom records what the chat core does to a room window. PrintStatus adds the "\n" itself, so
// a test can tell a full line from a PrintStatus2 piece that a later call continues on the same
// line.
struct FakeRoom : IChatRoomView {
    std::vector<PrintedLine> lines;  // PrintStatus2 pieces end with no "\n"
    QString caption;
    QStringList users;
    // An empty optional means no user is chosen in the list, which is what drives the "Select a
    // User" refusal of cmdSendToUser_Click.
    std::optional<QString> selected;
    QString message;
    void PrintStatus(const QString& t, Int32 c) override { lines.push_back({t + QStringLiteral("\n"), c}); }
    void PrintStatus2(const QString& t, Int32 c) override { lines.push_back({t, c}); }
    void SetCaption(const QString& c) override { caption = c; }
    void AddUser(const QString& n, Int32) override { users << n; }
    // removeOne drops only the first matching name and reports whether it found one, so the
    // departure of an unknown user leaves the list as it was.
    bool RemoveUser(const QString& n) override { return users.removeOne(n); }
    int UserCount() const override { return static_cast<int>(users.size()); }
    std::optional<QString> SelectedUser() const override { return selected; }
    QString Message() const override { return message; }
    void ClearMessage() override { message.clear(); }
};

// FakeList keeps the AddRoom pairs in arrival order, with the name first and the number second.
// closes counts CloseList calls, so a test can check that the list closes once for each room
// opened.
struct FakeList : IRoomListView {
    std::vector<std::pair<QString, Int32>> rooms;
    std::optional<Int32> selected;
    QString name;
    int closes = 0;
    void ClearRooms() override { rooms.clear(); }
    void AddRoom(const QString& n, Int32 number) override { rooms.emplace_back(n, number); }
    std::optional<Int32> SelectedRoom() const override { return selected; }
    QString RoomName() const override { return name; }
    void CloseList() override { ++closes; }
};

// Unlike FakeRoom, FakeLog stores the text with no newline added, so a trading-post line compares
// equal to the bare message.
struct FakeLog : IStatusLog {
    std::vector<PrintedLine> lines;
    void PrintStatus(const QString& t, Int32 c) override { lines.push_back({t, c}); }
};

class ChatTest : public OnlineTest {
protected:
    FakeRoom room;
    FakeList list;
    int opened = 0;
    // The opener hands back this fixture's room and counts each call in opened, so a test sees
    // exactly when the core opens a room window. The socket starts connected, so sends go out
    // unless a test closes it.
    void SetUp() override {
        OnlineTest::SetUp();
        Chat().Reset();
        Chat().InstallHandlers();
        Chat().SetRoomOpener([this]() -> IChatRoomView* {
            ++opened;
            return &room;
        });
        socket.state = ISocketControl::kConnected;
    }
    void TearDown() override {
        Chat().Reset();
        OnlineTest::TearDown();
    }
    // The plain reply is scrambled with the fixture's key, so the handlers receive it the way they
    // receive server traffic.
    void Arrive(const QByteArray& plain) { socket.Arrive(Scrambled(key, plain)); }
    // A reply that must be asked for, with its request out first.
    void Answer(int code, const QByteArray& plain) {
        // ASSERT_TRUE inside a void helper ends only the helper, so a failed send records a
        // failure but the test goes on.
        ASSERT_TRUE(Online().Send_Request(code, {}));
        Arrive(plain);
    }
    // Decodes the newest entry of socket.sent with the same key; call it only after something was
    // sent.
    QString LastSent() const { return socket.Sent(socket.sent.size() - 1, key); }
};

// The notice and the private message arrive unasked: a fault while one is
// shown is reported in the "Unexpected Error" box (description, number and
// source), and the messages behind it are still handled.
TEST_F(ChatTest, AFaultWhileShowingAnUnaskedMessageIsReportedAndDispatchingGoesOn) {
    // FailingLog throws BMError(7, "Out of memory", "log") only for the text "fail", so of the two
    // messages the first faults and the second reaches FakeView.
    struct FailingLog : FakeView {
        void PrintStatus(const QString& text, Int32 color) override {
            if (text == QLatin1String("fail")) throw BMError(7, QStringLiteral("Out of memory"), QStringLiteral("log"));
            FakeView::PrintStatus(text, color);
        }
    };
    // Both unasked kinds, "0" and "14", get a fresh failing log and a fresh box script on each
    // pass.
    for (const char* code : {"0", "14"}) {
        FailingLog log;
        Online().SetView(&log);
        ScriptedBoxes boxes;
        const QByteArray c(code);
        // The two scrambled messages arrive in one delivery, so the second must still be
        // dispatched after the first one throws.
        socket.Arrive(Scrambled(key, c + "|fail|EOF|") + Scrambled(key, c + "|after|EOF|"));
        ASSERT_EQ(boxes.Count(), 1u) << code;
        EXPECT_EQ(boxes.Last().title, QStringLiteral("Unexpected Error")) << code;
        EXPECT_EQ(boxes.Last().icon(), box::Icon::Exclamation) << code;
        EXPECT_EQ(boxes.Last().text, QStringLiteral("Out of memory - 7 - log")) << code;
        EXPECT_EQ(log.Texts(), QStringList{QStringLiteral("after")}) << code;
        // The fixture's view is put back before FailingLog goes out of scope at the end of the
        // pass.
        Online().SetView(&view);
    }
}

// Each case pairs the open windows with the sink and colour expected. An open room wins and prints
// in red, then the trading post in orange, then the online log in orange. The reply carrying "#S"
// also lands in the online log with the same text.
TEST_F(ChatTest, APrivateMessageGoesToTheFirstOpenOfRoomTradingPostAndOnlineLog) {
    FakeLog trade;
    struct Case {
        bool roomOpen, tradeOpen;
        QByteArray reply;
        int sink;  // 0 online log, 1 trading post, 2 room
        Int32 color;
    } cases[] = {
        {true, true, "14|Message from ash: hi|EOF|", 2, online::Red},
        {false, true, "14|Message from ash: hi|EOF|", 1, online::Orange},
        {false, false, "14|Message from ash: hi|EOF|", 0, online::Orange},
        {false, false, "14|#S|Message from ash: hi|EOF|", 0, online::Orange},
    };
    // All three sinks are cleared first, so the size checks show which single sink took the one
    // line.
    for (const Case& c : cases) {
        room.lines.clear();
        trade.lines.clear();
        view.lines.clear();
        Chat().SetRoomView(c.roomOpen ? &room : nullptr);
        Chat().SetTradeLog(c.tradeOpen ? &trade : nullptr);
        Arrive(c.reply);
        const QString text = QStringLiteral("Message from ash: hi");
        EXPECT_EQ(room.lines.size(), c.sink == 2 ? 1u : 0u) << c.reply.constData();
        EXPECT_EQ(trade.lines.size(), c.sink == 1 ? 1u : 0u) << c.reply.constData();
        EXPECT_EQ(view.lines.size(), c.sink == 0 ? 1u : 0u) << c.reply.constData();
        // got is the sink named by c.sink; ASSERT_FALSE guards the [0] index when the line went
        // elsewhere.
        const auto& got = c.sink == 2 ? room.lines : c.sink == 1 ? trade.lines : view.lines;
        ASSERT_FALSE(got.empty());
        // Only the room adds "\n", through FakeRoom::PrintStatus, so the expected text depends on
        // the sink.
        EXPECT_EQ(got[0].text, c.sink == 2 ? text + QStringLiteral("\n") : text);
        EXPECT_EQ(got[0].color, c.color);
    }
}

TEST_F(ChatTest, TheRoomListFillsFromItsReply) {
    Chat().SetListView(&list);
    // The reply "15|#S|2|7|Tavern|12|Bees" gives a count of 2 and then number-name pairs, which
    // are added as (Tavern, 7) and (Bees, 12).
    Chat().Refresh_Rooms();
    EXPECT_EQ(LastSent(), QStringLiteral("15|EOF|"));
    Arrive("15|#S|2|7|Tavern|12|Bees|EOF|");
    EXPECT_TRUE(view.Has(QStringLiteral("2 Chatroom(s) Found."), online::Yellow));
    ASSERT_EQ(list.rooms.size(), 2u);
    EXPECT_EQ(list.rooms[0], std::make_pair(QStringLiteral("Tavern"), Int32{7}));
    EXPECT_EQ(list.rooms[1], std::make_pair(QStringLiteral("Bees"), Int32{12}));

    // The list is emptied so the next two answers can show that a zero count and a "#F" add no
    // rooms.
    list.rooms.clear();
    Answer(15, "15|#S|0|EOF|");
    EXPECT_TRUE(view.Has(QStringLiteral("0 Chatroom(s) Found."), online::Yellow));
    // "#F" is reported in red as no rooms, instead of as a count in yellow.
    Answer(15, "15|#F|EOF|");
    EXPECT_TRUE(view.Has(QStringLiteral("No Chatrooms available."), online::Red));
    EXPECT_TRUE(list.rooms.empty());

    // A list closed before its answer came fills nothing.
    Chat().SetListView(nullptr);
    // With no list view the count is still printed to the online log.
    Answer(15, "15|#S|1|7|Tavern|EOF|");
    EXPECT_TRUE(view.Has(QStringLiteral("1 Chatroom(s) Found."), online::Yellow));
}

// Create sends the typed name, or "No Name" when the name is empty. Join sends the selected room
// number. With a room already open, or with no room selected for join, a white refusal is printed
// and nothing goes out.
TEST_F(ChatTest, CreatingAndJoiningAreRefusedOrSentAsTheWindowsStand) {
    Chat().SetListView(&list);
    struct Case {
        bool roomOpen;
        std::optional<Int32> selected;
        QString name;
        void (ChatCore::*click)();
        QString sent;  // empty: nothing goes out
        QString line;
    } cases[] = {
        {false, std::nullopt, QString(), &ChatCore::cmdCreate_Click, QStringLiteral("16|No Name|EOF|"), {}},
        {false, std::nullopt, QStringLiteral("Bees"), &ChatCore::cmdCreate_Click, QStringLiteral("16|Bees|EOF|"), {}},
        {true, std::nullopt, QStringLiteral("Bees"), &ChatCore::cmdCreate_Click, {},
         QStringLiteral("Leave current chatroom before creating a new one.")},
        {false, 12, QString(), &ChatCore::cmdJoin_Click, QStringLiteral("17|12|EOF|"), {}},
        {true, 12, QString(), &ChatCore::cmdJoin_Click, {},
         QStringLiteral("Leave current chatroom before joining another one.")},
        {false, std::nullopt, QString(), &ChatCore::cmdJoin_Click, {}, QStringLiteral("Please select a chatroom.")},
    };
    for (const Case& c : cases) {
        Chat().SetRoomView(c.roomOpen ? &room : nullptr);
        list.selected = c.selected;
        list.name = c.name;
        // Counting before the click lets each case check that it added exactly one message or
        // none.
        const auto before = socket.sent.size();
        view.lines.clear();
        (Chat().*c.click)();
        // An empty expected send marks a refusal case.
        if (c.sent.isEmpty()) {
            EXPECT_EQ(socket.sent.size(), before) << c.line.toStdString();
            EXPECT_TRUE(view.Has(c.line, online::White)) << c.line.toStdString();
        } else {
            ASSERT_EQ(socket.sent.size(), before + 1);
            EXPECT_EQ(LastSent(), c.sent);
        }
    }
}

TEST_F(ChatTest, ACreatedOrJoinedRoomOpensAsksForItsUsersAndClosesTheList) {
    // The create reply has no "#S" marker and the join reply has one. Both carry room 9 named
    // Bees, and both must open the room the same way.
    for (const QByteArray& reply : {QByteArray("16|9|Bees|EOF|"), QByteArray("17|#S|9|Bees|EOF|")}) {
        Chat().SetRoomView(nullptr);
        Chat().SetListView(&list);
        list.closes = 0;
        // The reply's first two characters give the request code: "16" gives 16 and "17" gives 17.
        Answer(reply.left(2).toInt(), reply);
        EXPECT_EQ(Chat().RoomView(), &room);
        EXPECT_EQ(Chat().ChatNum, 9);
        // Right after opening, the core asks for the room's users with the new ChatNum, giving
        // "19|9|EOF|".
        EXPECT_EQ(LastSent(), QStringLiteral("19|9|EOF|"));
        EXPECT_EQ(room.caption, QStringLiteral("Chatroom: Bees"));
        EXPECT_EQ(list.closes, 1);
    }
    // One opener call for each successful reply, so two.
    EXPECT_EQ(opened, 2);

    Chat().SetRoomView(nullptr);
    const auto sent = socket.sent.size();
    // Three join refusals. The test checks the two printed lines for "#F1" and "#F2", and that
    // none of the three opens a window or sends more.
    Answer(17, "17|#F1|EOF|");
    Answer(17, "17|#F2|EOF|");
    Answer(17, "17|#F9|EOF|");
    EXPECT_TRUE(view.Has(QStringLiteral("Cannot join chatroom, it no longer exists."), online::White));
    EXPECT_TRUE(view.Has(QStringLiteral("Cannot join chatroom, Chatroom has maximum users."), online::White));
    // Each Answer sent one request, and the refusals sent nothing further, such as a users
    // request.
    EXPECT_EQ(socket.sent.size(), sent + 3);  // only the three requests
    EXPECT_EQ(opened, 2);
}

// The first "#S" users reply fills the list. A second one is ignored, so the size stays 2, and
// "#F" prints a red error.
TEST_F(ChatTest, TheUserListIsFilledOnceAndTrafficNeedsTheRoom) {
    Chat().SetRoomView(&room);
    Answer(19, "19|#S|2|wren|ash|EOF|");
    EXPECT_TRUE(view.Has(QStringLiteral("2 User(s) in Chatroom."), online::Yellow));
    EXPECT_EQ(room.users, QStringList({QStringLiteral("wren"), QStringLiteral("ash")}));
    Answer(19, "19|#S|1|moss|EOF|");
    EXPECT_EQ(room.users.size(), 2);
    Answer(19, "19|#F|EOF|");
    EXPECT_TRUE(view.Has(QStringLiteral("No chatters in room error"), online::Red));

    // A code 20 message arrives in two pieces: the speaker is printed in blue with no newline,
    // then the text as a black full line. Arrival and departure are one line each, and they add or
    // remove the user. Here ash leaves, so the list becomes wren, moss.
    Arrive("20|ash says: |hello|EOF|");
    Arrive("21|moss| has entered the room.|EOF|");
    Arrive("22|ash| has left the room.|EOF|");
    // Four lines: two pieces for the message and one each for the arrival and the departure.
    ASSERT_EQ(room.lines.size(), 4u);
    EXPECT_EQ(room.lines[0].text, QStringLiteral("ash says: "));
    EXPECT_EQ(room.lines[0].color, online::Blue);
    EXPECT_EQ(room.lines[1].text, QStringLiteral("hello\n"));
    EXPECT_EQ(room.lines[1].color, online::Black);
    EXPECT_EQ(room.lines[2].text, QStringLiteral("moss has entered the room.\n"));
    EXPECT_EQ(room.lines[3].color, online::Green);
    EXPECT_EQ(room.users, QStringList({QStringLiteral("wren"), QStringLiteral("moss")}));

    // No room window: each is refused with the same line and dropped.
    Chat().SetRoomView(nullptr);
    view.lines.clear();
    Arrive("20|ash says: |hello|EOF|");
    Arrive("21|moss| has entered the room.|EOF|");
    Arrive("22|ash| has left the room.|EOF|");
    // All three kinds are refused with the same white line in the online log.
    ASSERT_EQ(view.lines.size(), 3u);
    for (const auto& l : view.lines) {
        EXPECT_EQ(l.text, QStringLiteral("Error, recieving message from a chatroom."));
        EXPECT_EQ(l.color, online::White);
    }
}

TEST_F(ChatTest, SayingAndWhisperingInTheRoom) {
    Chat().SetRoomView(&room);
    // ChatNum is set directly, as a join would set it.
    Chat().ChatNum = 9;
    // Empty: refused in the room log.
    Chat().cmdSendMessage_Click();
    Chat().cmdSendToUser_Click();
    ASSERT_EQ(room.lines.size(), 2u);
    EXPECT_EQ(room.lines[1].text, QStringLiteral("Type something to say.\n"));
    EXPECT_EQ(room.lines[1].color, online::Black);
    EXPECT_TRUE(socket.sent.empty());

    // A message goes out as room number then text, "20|9|hello all|EOF|". It is echoed as a red
    // "You said: " piece plus the text line, and the input box is cleared.
    room.message = QStringLiteral("hello all");
    Chat().cmdSendMessage_Click();
    EXPECT_EQ(LastSent(), QStringLiteral("20|9|hello all|EOF|"));
    ASSERT_EQ(room.lines.size(), 4u);
    EXPECT_EQ(room.lines[2].text, QStringLiteral("You said: "));
    EXPECT_EQ(room.lines[2].color, online::Red);
    EXPECT_EQ(room.lines[3].text, QStringLiteral("hello all\n"));
    EXPECT_TRUE(room.message.isEmpty());

    room.message = QStringLiteral("psst");
    // With no user selected, the whisper refusal goes to the online log, not to the room.
    Chat().cmdSendToUser_Click();
    EXPECT_TRUE(view.Has(QStringLiteral("Select a User to send a message to."), online::White));
    room.selected = QStringLiteral("ash");
    Chat().cmdSendToUser_Click();
    // A whisper is sent as an ordinary private message, "14|ash|psst|EOF|", and it adds nothing to
    // the room log.
    EXPECT_EQ(LastSent(), QStringLiteral("14|ash|psst|EOF|"));
    EXPECT_EQ(room.lines.size(), 4u);  // no echo

    // Not connected: nothing goes out, no echo, the text stays.
    socket.state = ISocketControl::kClosed;
    const auto sent = socket.sent.size();
    room.message = QStringLiteral("anyone?");
    Chat().cmdSendMessage_Click();
    Chat().cmdSendToUser_Click();
    EXPECT_EQ(socket.sent.size(), sent);
    EXPECT_EQ(room.message, QStringLiteral("anyone?"));
    EXPECT_EQ(room.lines.back().text, QStringLiteral("Not connected to the server: nothing was sent.\n"));
    // Each button printed its own copy of the not-connected line.
    EXPECT_EQ(room.lines[room.lines.size() - 2].text, room.lines.back().text);

    // Leaving tells the server only while connected.
    Chat().Room_Unload();
    EXPECT_EQ(socket.sent.size(), sent);
    // The room view is set again so that the connected unload has a room to leave.
    Chat().SetRoomView(&room);
    socket.state = ISocketControl::kConnected;
    Chat().Room_Unload();
    // Leaving sends the room number, "18|9|EOF|", and clears the room view.
    EXPECT_EQ(LastSent(), QStringLiteral("18|9|EOF|"));
    EXPECT_EQ(Chat().RoomView(), nullptr);
}

TEST_F(ChatTest, APrivateMessageNeedsTextAndAUserAndAConnection) {
    // A refusal returns false and sends nothing. A sent message returns true. When the socket is
    // closed it returns false, and the sent count stays at 1.
    EXPECT_FALSE(Chat().Send_Message(QStringLiteral("ash"), QString()));
    EXPECT_TRUE(view.Has(QStringLiteral("No message to send."), online::White));
    EXPECT_FALSE(Chat().Send_Message(QString(), QStringLiteral("hi")));
    EXPECT_TRUE(view.Has(QStringLiteral("Enter User Name to send message to."), online::White));
    EXPECT_TRUE(socket.sent.empty());
    EXPECT_TRUE(Chat().Send_Message(QStringLiteral("ash"), QStringLiteral("hi")));
    EXPECT_EQ(LastSent(), QStringLiteral("14|ash|hi|EOF|"));
    socket.state = ISocketControl::kClosed;
    EXPECT_FALSE(Chat().Send_Message(QStringLiteral("ash"), QStringLiteral("hi")));
    EXPECT_EQ(socket.sent.size(), 1u);
}

// The room window itself: its list sorts, a departure is found whatever the
// case, and the echo is one line of the log.
TEST_F(ChatTest, TheRoomWindowSortsItsUsersAndEchoesOnOneLine) {
    // The real room window is opened. The users reply "wren, Ash, moss" is shown sorted, so Ash is
    // first and wren last.
    frmChatRoom* w = frmChatRoom::Open();
    Chat().ChatNum = 4;
    Answer(19, "19|#S|3|wren|Ash|moss|EOF|");
    auto* users = w->findChild<QListWidget*>(QStringLiteral("lstUsers"));
    ASSERT_EQ(users->count(), 3);
    EXPECT_EQ(users->item(0)->text(), QStringLiteral("Ash"));
    EXPECT_EQ(users->item(2)->text(), QStringLiteral("wren"));
    // "ASH" removes "Ash" even though the case differs. "nobody" removes no one, and the count
    // drops from 3 to 2 only once, yet its departure line is still logged.
    Arrive("22|ASH| has left the room.|EOF|");
    Arrive("22|nobody| has left the room.|EOF|");
    ASSERT_EQ(users->count(), 2);
    EXPECT_EQ(users->item(0)->text(), QStringLiteral("moss"));

    w->findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->setPlainText(QStringLiteral("good day"));
    // In the real log the red and black pieces join, so the echo reads "You said: good day" as one
    // line.
    Chat().cmdSendMessage_Click();
    const QString log = w->findChild<QTextEdit*>(QStringLiteral("lblStatus"))->toPlainText();
    EXPECT_TRUE(log.endsWith(QStringLiteral("You said: good day\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("nobody has left the room.\n")));

    // Closing the window leaves room 4, "18|4|EOF|", using the ChatNum set earlier, and clears the
    // room view.
    w->close();
    EXPECT_EQ(LastSent(), QStringLiteral("18|4|EOF|"));
    EXPECT_EQ(Chat().RoomView(), nullptr);
}

}  // namespace
