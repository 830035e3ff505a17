/*
 * Builds the Qt windows for private messages, the room list and a chat room, and ties them to
 * Chat(). Each window exists at most once: it is held in a QPointer that becomes null when the
 * window, deleted on close, goes away, and its Open function either creates it or brings it
 * forward. The list window registers with Chat() in Open and the room window in its constructor.
 * Each destructor unregisters only if its window is still the registered one. InstallChat connects
 * the reply handlers, the room opener and the online window's buttons, and ResetChatWindows lets
 * go of all three windows without running their close handlers.
 */
#include "online/frmchat.h"

#include "online/frmupload.h"
#include "online/onlinewidgets.h"
#include "online/uploadcore.h"
#include "online/uploadview.h"
#include "shell/formkit.h"
#include "shell/listhelpers.h"
#include "shell/modalrun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Null again once a window is deleted, so the next Open builds a new one.
QPointer<frmSendMsg> g_send;
QPointer<frmViewChat> g_list;
QPointer<frmChatRoom> g_room;

// A fixed-size top-level window that is deleted when closed.
void SetUpWindow(QWidget* w, const char* name, const char* caption) {
    w->setObjectName(QString::fromLatin1(name));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QString::fromLatin1(caption));
    w->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// Only a new window gets the fixed layout size and centring. The layout is activated first so that
// centring uses the final size. An existing window keeps its place and is only shown, raised and
// activated.
template <typename W>
W* ShowWindow(QPointer<W>& slot, W* (*make)()) {
    if (!slot) {
        slot = make();
        if (slot->layout()) {
            slot->layout()->setSizeConstraint(QLayout::SetFixedSize);
            slot->layout()->activate();
        }
        formkit::CenterOnScreen(slot);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // The connection uses the window as its context, so it ends when the window is destroyed.
    QObject::connect(b, &QPushButton::clicked, parent, [click = std::move(click)] { click(); });
    return b;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QString::fromLatin1(text), parent); }

// Each window's message box is named txtMsg, holds at most 200 characters, and uses Tab to move
// focus instead of typing a tab.
QPlainTextEdit* MessageBox(QWidget* parent, const char* tip) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QStringLiteral("txtMsg"));
    box->setTabChangesFocus(true);
    if (tip) box->setToolTip(QString::fromLatin1(tip));
    formkit::LimitLength(box, 200);
    onlinewidgets::GuardSentBox(box);
    return box;
}
}  // namespace

// --- frmSendMsg ----------------------------------------------------------------

frmSendMsg* frmSendMsg::Open(const QString& user) {
    // Read before ShowWindow fills g_send. A new window always gets the given name, even an empty
    // one; a reopened window keeps the typed name unless a name is given.
    const bool fresh = !g_send;
    frmSendMsg* w = ShowWindow<frmSendMsg>(g_send, [] { return new frmSendMsg; });
    if (fresh || !user.isEmpty()) w->lblUser->setText(user);
    return w;
}

frmSendMsg::frmSendMsg() {
    SetUpWindow(this, "frmSendMsg", "Send Message");
    lblUser = new QLineEdit(this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblUser->setToolTip(QStringLiteral("User Name is case sensitive."));
    onlinewidgets::GuardSentBox(lblUser);
    txtMsg = MessageBox(this, "Enter message to user.");
    auto* send = Button(this, "cmdSend", "Send", [this] { cmdSend_Click(); });
    send->setDefault(true);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label(this, "Send to User (Case Sensitive):"));
    v->addWidget(lblUser);
    v->addWidget(Label(this, "Message:"));
    v->addWidget(txtMsg);
    auto* row = new QHBoxLayout;
    row->addWidget(send);
    row->addWidget(Button(this, "cmdClose", "Close", [this] { cmdClose_Click(); }));
    v->addLayout(row);
    txtMsg->setFixedSize(320, 100);
}

void frmSendMsg::cmdSend_Click() {
    // The window closes only when the message went out; otherwise it stays open with what was
    // typed.
    if (Chat().Send_Message(lblUser->text(), txtMsg->toPlainText())) close();
}

// --- frmViewChat ---------------------------------------------------------------

frmViewChat* frmViewChat::Open() {
    // Every Open, even of a window already showing, registers it again and asks again for the
    // rooms.
    frmViewChat* w = ShowWindow<frmViewChat>(g_list, [] { return new frmViewChat; });
    Chat().SetListView(w);
    Chat().Refresh_Rooms();
    return w;
}

frmViewChat::frmViewChat() {
    SetUpWindow(this, "frmViewChat", "View Chatrooms");
    lstChat = new QListWidget(this);
    lstChat->setObjectName(QStringLiteral("lstChat"));
    txtChatName = new QLineEdit(this);
    txtChatName->setObjectName(QStringLiteral("txtChatName"));
    txtChatName->setMaxLength(50);
    onlinewidgets::GuardSentBox(txtChatName);
    auto* create = Button(this, "cmdCreate", "Create Chatroom", [] { Chat().cmdCreate_Click(); });
    create->setDefault(true);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label(this, "Current Chatrooms:"));
    v->addWidget(lstChat);
    auto* row = new QHBoxLayout;
    row->addWidget(Button(this, "cmdRefresh", "Refresh List", [] { Chat().Refresh_Rooms(); }));
    row->addWidget(Button(this, "cmdJoin", "Join Chatroom", [] { Chat().cmdJoin_Click(); }));
    row->addWidget(Button(this, "cmdExit", "Exit", [this] { close(); }));
    v->addLayout(row);
    v->addWidget(Label(this, "Chatroom Name:"));
    v->addWidget(txtChatName);
    v->addWidget(create);
    lstChat->setFixedSize(320, 160);
}

frmViewChat::~frmViewChat() {
    // The check keeps a newer window's registration from being cleared.
    if (Chat().ListView() == this) Chat().SetListView(nullptr);
}

void frmViewChat::ClearRooms() { lstChat->clear(); }
void frmViewChat::AddRoom(const QString& name, Int32 number) { mdlPublic::AddItem(lstChat, name, number); }
std::optional<Int32> frmViewChat::SelectedRoom() const {
    QListWidgetItem* item = lstChat->currentItem();
    // A current item may be unselected, so both are required.
    if (!item || !item->isSelected()) return std::nullopt;
    return mdlPublic::ItemData(item);
}
QString frmViewChat::RoomName() const { return txtChatName->text(); }

// --- frmChatRoom ---------------------------------------------------------------

frmChatRoom* frmChatRoom::Open() { return ShowWindow<frmChatRoom>(g_room, [] { return new frmChatRoom; }); }

frmChatRoom::frmChatRoom() {
    SetUpWindow(this, "frmChatRoom", "ChatRoom");
    lblStatus = onlinewidgets::StatusLog(this, QStringLiteral("lblStatus"),
                                         QStringLiteral("Connection messages will appear here."));
    // The room's colours (black among them) are meant for a light page.
    QPalette light = lblStatus->palette();
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    lblStatus->setPalette(light);
    lstUsers = new QListWidget(this);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    // The list sorts itself, so an entry's item data gives its arrival position, not its place in
    // the list.
    lstUsers->setSortingEnabled(true);
    txtMsg = MessageBox(this, nullptr);
    auto* say = Button(this, "cmdSendMessage", "Send Message", [] { Chat().cmdSendMessage_Click(); });
    say->setDefault(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, "Room Messages:"), 0, 0);
    grid->addWidget(Label(this, "Users in the Room"), 0, 1);
    grid->addWidget(lblStatus, 1, 0);
    grid->addWidget(lstUsers, 1, 1);
    grid->addWidget(txtMsg, 2, 0, 1, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(say);
    row->addWidget(Button(this, "cmdSendToUser", "Send to User", [] { Chat().cmdSendToUser_Click(); }));
    grid->addLayout(row, 3, 0, 1, 2);
    lblStatus->setFixedSize(380, 260);
    lstUsers->setFixedSize(150, 260);
    txtMsg->setFixedHeight(60);
    // Registered here, so the opener returns a view that Chat() already knows.
    Chat().SetRoomView(this);
}

// The room's name is its maker's, of any length.
void frmChatRoom::SetCaption(const QString& caption) { setWindowTitle(formkit::FitTitle(caption, width())); }

frmChatRoom::~frmChatRoom() {
    if (Chat().RoomView() == this) Chat().SetRoomView(nullptr);
}

void frmChatRoom::closeEvent(QCloseEvent* e) {
    // The flag makes sure the leave request goes out at most once even if close events repeat, and
    // only the registered room window sends it.
    if (!unloaded_) {
        unloaded_ = true;
        if (Chat().RoomView() == this) Chat().Room_Unload();
    }
    e->accept();
}

void frmChatRoom::PrintStatus(const QString& text, Int32 color) { onlinewidgets::AppendStatus(lblStatus, text, color); }
void frmChatRoom::PrintStatus2(const QString& text, Int32 color) {
    onlinewidgets::AppendStatus(lblStatus, text, color, false);
}
void frmChatRoom::AddUser(const QString& name, Int32 itemData) { mdlPublic::AddItem(lstUsers, name, itemData); }
bool frmChatRoom::RemoveUser(const QString& name) {
    const int16_t i = mdlPublic::List_Find_Exact(lstUsers, name);
    // A negative index means no entry matched.
    if (i < 0) return false;
    mdlPublic::List_Remove_Item(i, lstUsers);
    return true;
}
int frmChatRoom::UserCount() const { return lstUsers->count(); }
std::optional<QString> frmChatRoom::SelectedUser() const {
    QListWidgetItem* item = lstUsers->currentItem();
    if (!item || !item->isSelected()) return std::nullopt;
    return item->text();
}
QString frmChatRoom::Message() const { return txtMsg->toPlainText(); }
void frmChatRoom::ClearMessage() { txtMsg->clear(); }

void ResetChatWindows() {
    // Closed without their close handlers, which would talk to the server.
    // A window kept for a box still open goes only after it, and is no
    // longer the one the chat opens.
    const QPointer<QWidget> windows[] = {g_room.data(), g_list.data(), g_send.data()};
    // Cleared before the release, so a later Open builds fresh windows even while a released one
    // is still waiting.
    g_room = nullptr;
    g_list = nullptr;
    g_send = nullptr;
    for (const QPointer<QWidget>& w : windows) formkit::ReleaseWindow(w.data());
}

// --- plugging in ---------------------------------------------------------------

void InstallChat() {
    // Replaces the room opener that ChatCore::Reset drops.
    Chat().InstallHandlers();
    Chat().SetRoomOpener([]() -> IChatRoomView* { return frmChatRoom::Open(); });
    frmUpload::SetClickHandler(QStringLiteral("cmdSendMsg"), [] { frmSendMsg::Open(); });
    frmUpload::SetClickHandler(QStringLiteral("Command1"), [] { frmViewChat::Open(); });
    // Reads the selection in the online window's own users list. With none selected, a status line
    // asks for one; otherwise the send window opens with that name filled in.
    frmUpload::SetClickHandler(QStringLiteral("cmdSend"), [] {
        auto* users = frmUpload::Exists() ? frmUpload::Instance()->findChild<QListWidget*>(QStringLiteral("lstUsers"))
                                          : nullptr;
        QListWidgetItem* item = users ? users->currentItem() : nullptr;
        if (!item || !item->isSelected()) {
            if (IUploadView* v = Online().View()) v->PrintStatus(QStringLiteral("Please select a User."), online::White);
            return;
        }
        frmSendMsg::Open(item->text());
    });
}
