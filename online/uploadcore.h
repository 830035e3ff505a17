#pragma once
// The online client's rules, without widgets: the connection sequence with
// its time-out, the socket's events, sending, the receive queue, the reply
// dispatcher and the handlers of the login and account replies. The online
// window (frmUpload) holds one socket and shows what this core decides
// through IUploadView.
#include "model/numeric.h"
#include "model/programstate.h"
#include "protocol/wire.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <vector>

class IUploadView;
class ISocketControl;

namespace online {
// Colours of the online logs (&H00BBGGRR).
constexpr Int32 White = 0xFFFFFF;
constexpr Int32 Yellow = 0xFFFF;
constexpr Int32 Green = 0xFF00;
constexpr Int32 Red = 0xFF;
}  // namespace online

class UploadCore : public QObject {
    Q_OBJECT
public:
    using ReplyHandler = std::function<void(const wire::Fields& reply)>;

    UploadCore();
    ~UploadCore() override;

    void SetView(IUploadView* view) { view_ = view; }
    IUploadView* View() const { return view_; }
    // The window's socket; the core binds its events.
    void SetSocketControl(ISocketControl* socket);
    ISocketControl* Winsock1() const { return socket_; }

    // The online deadline (rules::kOnlineDeadlineMs): started by a connect
    // button for the connection, and anew by each request whose answer is
    // awaited (AwaitAnswer); off while nothing is awaited.
    QTimer Timer1;
    bool TimedOut = false;
    // The server has allowed a transfer (16-bit flag).
    Int16 UploadWarn = 0;

    // Window life cycle and the buttons whose rules live here.
    void Form_Load();
    void Form_Unload();
    void cmdSubmitLogin_Click();
    void cmdSubmitNew_Click();
    void cmdCloseLogin_Click();
    void cmdLogOff_Click();
    void cmdSubmitEdit_Click();

    // The checks of the visible page; false stops the request.
    bool Validate_Input();

    // Socket and timer events.
    void Winsock1_Connect();
    void Winsock1_DataArrival();
    void Winsock1_Close();
    void Winsock1_Error();
    void Timer1_Timer();
    void Disconnect();

    // Sending. Send_Data takes a whole message ("code|...|EOF|"); a request
    // while not connected is refused with a line. Send_Request frames the
    // fields and refuses any that may not go on the wire.
    bool Is_Connected() const;
    bool Send_Data(const QString& message);
    bool Send_Request(int code, const QStringList& fields);
    // What Send_Request would refuse, refused alike (with its line) without
    // sending: true when the request can go out now.
    bool CanSend(int code, const QStringList& fields);

    // True, after a red line, when no character is loaded: the button whose
    // feature needs one (what it would do: "upload it") sends nothing.
    bool RefuseWithoutCharacter(const QString& what);

    // The user name of the login in force; empty while not logged in.
    const QString& UserName() const { return userName_; }
    // Run after a successful login, and when the connection ends (closed by
    // either side, the window's closing, a failed login).
    void SetSessionHooks(std::function<void()> loggedIn, std::function<void()> ended);

    // Receiving: a chunk is decoded (each message under the key in force
    // when it starts), every whole message queued and dispatched.
    void Unscramble_Stream(const QByteArray& chunk);
    void Queue_Receive(const QByteArray& message);
    void Dispatch_Replies();

    // The handlers by reply code (protocol/codes.h); the login and account
    // ones are built in, later features add theirs. A reply is handed to
    // its code's handler when a request of its code awaits it or the code
    // may come unasked; a code without a handler is read and dropped.
    void SetReplyHandler(int code, ReplyHandler handler);
    void Reply_Notice(const wire::Fields& reply);
    void Reply_Login(const wire::Fields& reply);
    void Reply_New_User(const wire::Fields& reply);
    void Reply_Edit_User(const wire::Fields& reply);

    // Requests sent and not answered yet, by code.
    int Outstanding(int code) const;
    // Why an awaited answer is missing.
    enum class Missing { Deadline, ConnectionEnded };
    using LateHandler = std::function<void(Missing why)>;
    // The request of this code just sent is one whose answer the player
    // waits for: when the connection's deadline (Timer1, started anew)
    // passes, or the connection ends, before that answer comes, late() runs
    // once, told which of the two it was.
    void AwaitAnswer(int code, LateHandler late);
    // True while the handler of an answer runs that came after its
    // request's deadline had passed (and its late() had run).
    bool AnswerCameLate() const { return answerLate_; }

    // Back to program start: no socket, no view, nothing pending.
    void Reset();

private:
    enum class WaitEnd { None, Connected, Failed, TimedOut, Closed };
    void Connection_Sequence();
    void EndWait(WaitEnd how);
    void Print(const QString& text, Int32 color);
    QByteArray CurrentKey() const;
    void InstallBuiltInHandlers();
    void SessionEnded();
    // The connection ended: no answer comes for what it asked, and each
    // awaited answer not yet overdue has its late() run.
    void AnswersLate();
    // The requests sent on the connection that ended count as answered.
    void ForgetAsked();
    bool AnyOutstanding() const;
    bool AnyAwaitedInTime() const;

    IUploadView* view_ = nullptr;
    ISocketControl* socket_ = nullptr;
    wire::Receiver receiver_;
    bool receiving_ = false;
    std::map<int, ReplyHandler> handlers_;
    // By code, how many requests went out and how many were answered: the
    // n-th answer of a code is that of its n-th request.
    struct Asked {
        quint64 sent = 0;
        quint64 answered = 0;
    };
    std::map<int, Asked> asked_;
    struct Awaited {
        int code;
        quint64 number;  // which request of its code
        LateHandler late;
        bool overdue = false;  // its deadline passed, late() ran
    };
    std::vector<Awaited> awaited_;  // in the order sent
    bool answerLate_ = false;
    // The server's last word before it closed was a notice that says why.
    bool closeAnnounced_ = false;
    int waitDepth_ = 0;
    quint64 waitGeneration_ = 0;
    WaitEnd waitEnd_ = WaitEnd::None;
    QString loginName_;  // the name the login request carried
    QString userName_;
    std::function<void()> loggedIn_;
    std::function<void()> ended_;
};

// The one online core.
UploadCore& Online();

namespace mdlPublic {
// The wire's scrambling of a text with a key (its own inverse).
QString Scramble_Text(const QString& key, const QString& text);
bool Is_Connected();
// Completes the interface: nothing in the game calls it.
void Send_Data(const QString& message);
}  // namespace mdlPublic

namespace mdlMain {
void Dispatch_Replies();
}  // namespace mdlMain

// The online client as a fresh program has it: the core back at its start.
// The online window has its own reset (online/frmupload.h).
BM_PROGRAM_STATE_RESET(8, "online", ResetOnlineClient)
