// Two users chat on the real server: the window's user creates a room, a
// second user (the test's own) joins, both talk, whisper and leave.
#include "loopback_fixture.h"
#include "online/chatcore.h"
#include "online/frmchat.h"

#include "shell/listhelpers.h"

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Under a display, BM_SHOT_DIR asks for pictures of the windows.
void Shot(QWidget* w, const char* name) {
    // Nothing is saved unless BM_SHOT_DIR is set and not empty and the widget exists. The grab is
    // saved under that directory with the given file name.
    const QString dir = qEnvironmentVariable("BM_SHOT_DIR");
    if (!dir.isEmpty() && w) w->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

class ChatServerTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        Accounts();
        InstallChat();
    }
    QWidget* Window(const char* name) { return FindWindow(QString::fromLatin1(name)); }
    // With no room window open this returns an empty string, so WaitUntil conditions on it stay
    // false until the window appears.
    QString RoomLog() {
        QWidget* room = Window("frmChatRoom");
        return room ? room->findChild<QTextEdit*>(QStringLiteral("lblStatus"))->toPlainText() : QString();
    }
    // Rows are read in display order, which makes the sorted order testable; the result is empty
    // when no room window is open.
    QStringList Users() {
        QStringList out;
        if (QWidget* room = Window("frmChatRoom")) {
            auto* list = room->findChild<QListWidget*>(QStringLiteral("lstUsers"));
            for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        }
        return out;
    }
};

TEST_F(ChatServerTest, TwoUsersTalkInARoomAndWhisper) {
    LogInBoth();
    Click("Command1");
    QWidget* list = Window("frmViewChat");
    ASSERT_NE(list, nullptr);
    // The list window's first refresh finds no rooms. Waiting for that line keeps its reply from
    // arriving after the create.
    ASSERT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("No Chatrooms available.")); }));
    FindControl<QLineEdit>(list, QStringLiteral("txtChatName"))->setText(QStringLiteral("Bee Keepers"));
    FindControl<QPushButton>(list, QStringLiteral("cmdCreate"))->click();
    // A user list of only "wren" shows that the room opened and its users reply was handled.
    ASSERT_TRUE(WaitUntil([&] { return Users() == QStringList{QStringLiteral("wren")}; })) << Log().toStdString();
    QWidget* room = Window("frmChatRoom");
    EXPECT_EQ(room->windowTitle(), QStringLiteral("Chatroom: Bee Keepers"));
    // The list window closes once the room has opened.
    EXPECT_TRUE(WaitUntil([&] { return Window("frmViewChat") == nullptr; }));

    // The second user finds the room and joins: the first sees the arrival.
    peer.Send(15, {});
    // The peer reads the raw room-list reply: field 2 is the "#S" status and field 4 the first
    // room's number, which must match the window's ChatNum.
    const wire::Fields* rooms = peer.Await(15);
    ASSERT_NE(rooms, nullptr);
    ASSERT_EQ(rooms->Text(2), QStringLiteral("#S"));
    const QString number = rooms->Text(4);
    EXPECT_EQ(number, QString::number(Chat().ChatNum));
    peer.Send(17, {number});
    ASSERT_NE(peer.Await(17), nullptr);
    // Once the peer joins, the list grows to two and is shown sorted, ash before wren.
    ASSERT_TRUE(WaitUntil([&] { return Users().size() == 2; }));
    EXPECT_EQ(Users(), QStringList({QStringLiteral("ash"), QStringLiteral("wren")}));
    EXPECT_TRUE(RoomLog().contains(QStringLiteral("ash has entered the room.\n")));

    peer.Send(20, {number, QStringLiteral("Good morning, wren.")});
    ASSERT_TRUE(WaitUntil([&] { return RoomLog().contains(QStringLiteral("ash says: Good morning, wren.\n")); }));

    room->findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->setPlainText(QStringLiteral("Morning! Hives ok?"));
    FindControl<QPushButton>(room, QStringLiteral("cmdSendMessage"))->click();
    // The peer receives the window user's message as code 20, with the speaker and the text in
    // separate fields.
    const wire::Fields* line = peer.Await(20);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Text(2), QStringLiteral("wren says: "));
    EXPECT_EQ(line->Text(3), QStringLiteral("Morning! Hives ok?"));
    EXPECT_TRUE(RoomLog().endsWith(QStringLiteral("You said: Morning! Hives ok?\n")));

    // Private messages both ways; one to the room's user goes to the room log.
    peer.Send(14, {QStringLiteral("wren"), QStringLiteral("The queen is well.")});
    ASSERT_TRUE(WaitUntil([&] { return RoomLog().contains(QStringLiteral("Message from ash: The queen is well.\n")); }));
    auto* users = room->findChild<QListWidget*>(QStringLiteral("lstUsers"));
    // Row 0 is ash, because the list is sorted.
    users->setCurrentRow(0);
    room->findChild<QPlainTextEdit*>(QStringLiteral("txtMsg"))->setPlainText(QStringLiteral("Glad to hear."));
    FindControl<QPushButton>(room, QStringLiteral("cmdSendToUser"))->click();
    ASSERT_TRUE(WaitUntil([&] { return RoomLog().contains(QStringLiteral("Message sent to ash.\n")); }));
    // The peer's received messages are scanned for a code 14 with the expected text.
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& m : peer.received)
            if (m.Code() == 14 && m.Text(2) == QLatin1String("Message from wren: Glad to hear.")) return true;
        return false;
    }));
    Shot(room, "chat_room.png");

    // The second user leaves; then the first closes the room.
    peer.Send(18, {number});
    ASSERT_TRUE(WaitUntil([&] { return Users() == QStringList{QStringLiteral("wren")}; }));
    EXPECT_TRUE(RoomLog().contains(QStringLiteral("ash has left the room.\n")));
    room->close();
    EXPECT_EQ(Chat().RoomView(), nullptr);
    peer.Send(15, {});
    const wire::Fields* after = peer.Await(15);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Text(2), QStringLiteral("#F"));  // the empty room is gone
}

TEST_F(ChatServerTest, AMessageFromTheUsersPageAndRepliesWithoutARoom) {
    LogInBoth();
    // The users page opens the send window. After a successful send the window closes and the peer
    // gets the message prefixed with the sender's name.
    Click("cmdSendMsg");
    QWidget* send = Window("frmSendMsg");
    ASSERT_NE(send, nullptr);
    FindControl<QLineEdit>(send, QStringLiteral("lblUser"))->setText(QStringLiteral("ash"));
    FindControl<QPlainTextEdit>(send, QStringLiteral("txtMsg"))->setPlainText(QStringLiteral("Swarm at noon"));
    FindControl<QPushButton>(send, QStringLiteral("cmdSend"))->click();
    ASSERT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("Message sent to ash.\n")); }));
    EXPECT_TRUE(WaitUntil([&] { return Window("frmSendMsg") == nullptr; }));
    const wire::Fields* got = peer.Await(14);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Text(2), QStringLiteral("Message from wren: Swarm at noon"));
    // The peer's reply, with no room open, goes to the online log.
    peer.Send(14, {QStringLiteral("wren"), QStringLiteral("On my way")});
    ASSERT_TRUE(WaitUntil([&] { return Log().contains(QStringLiteral("Message from ash: On my way\n")); }));

    // Page 7 needs a chosen user before the window opens.
    Click("cmdViewUsers");
    // With no user selected the click is refused and no send window opens.
    Click("cmdSend");
    EXPECT_TRUE(Log().endsWith(QStringLiteral("Please select a User.\n")));
    EXPECT_EQ(Window("frmSendMsg"), nullptr);
    auto* users = C<QListWidget>(QStringLiteral("lstUsers"));
    // Adding and selecting ash lets the click open the send window with lblUser already filled in.
    mdlPublic::AddItem(users, QStringLiteral("ash"), 1);
    users->setCurrentRow(0);
    Click("cmdSend");
    ASSERT_NE(Window("frmSendMsg"), nullptr);
    EXPECT_EQ(FindControl<QLineEdit>(Window("frmSendMsg"), QStringLiteral("lblUser"))->text(), QStringLiteral("ash"));
}

}  // namespace
