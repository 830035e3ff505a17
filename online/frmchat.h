#pragma once
// The windows of private messages and chat rooms. Their rules live in
// ChatCore; each window mirrors them.
#include "model/programstate.h"
#include "online/chatcore.h"

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTextEdit;

// "Send Message": a private message to one user.
class frmSendMsg : public QWidget {
    Q_OBJECT
public:
    // Shows the window (created when none is open), the recipient filled
    // in when one is given.
    static frmSendMsg* Open(const QString& user = QString());
    void cmdSend_Click();
    void cmdClose_Click() { close(); }

private:
    frmSendMsg();
    QLineEdit* lblUser = nullptr;
    QPlainTextEdit* txtMsg = nullptr;
};

// "View Chatrooms": the rooms the server keeps.
class frmViewChat : public QWidget, public IRoomListView {
    Q_OBJECT
public:
    static frmViewChat* Open();
    ~frmViewChat() override;

    void ClearRooms() override;
    void AddRoom(const QString& name, Int32 number) override;
    std::optional<Int32> SelectedRoom() const override;
    QString RoomName() const override;
    void CloseList() override { close(); }

private:
    frmViewChat();
    QListWidget* lstChat = nullptr;
    QLineEdit* txtChatName = nullptr;
};

// The room the user is in (at most one).
class frmChatRoom : public QWidget, public IChatRoomView {
    Q_OBJECT
public:
    static frmChatRoom* Open();
    ~frmChatRoom() override;

    void PrintStatus(const QString& text, Int32 color) override;
    void PrintStatus2(const QString& text, Int32 color) override;
    void SetCaption(const QString& caption) override;
    void AddUser(const QString& name, Int32 itemData) override;
    bool RemoveUser(const QString& name) override;
    int UserCount() const override;
    std::optional<QString> SelectedUser() const override;
    QString Message() const override;
    void ClearMessage() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    frmChatRoom();
    QTextEdit* lblStatus = nullptr;
    QListWidget* lstUsers = nullptr;
    QPlainTextEdit* txtMsg = nullptr;
    bool unloaded_ = false;
};

// Plugs the chat into the online window's buttons and the online core.
void InstallChat();

// No chat window left over.
void ResetChatWindows();
BM_PROGRAM_STATE_RESET(8, "chat windows", ResetChatWindows)
