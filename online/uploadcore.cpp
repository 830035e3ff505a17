#include "online/uploadcore.h"

#include "datastore/recordset.h"
#include "model/bmerror.h"
#include "model/gamerules.h"
#include "model/msgbox.h"
#include "model/onlinestate.h"
#include "model/player.h"
#include "online/onlinesettings.h"
#include "online/uploadview.h"
#include "online/socketcontrol.h"
#include "protocol/codes.h"
#include "shell/appversion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <algorithm>
#include <utility>

namespace codes = wire::codes;

using namespace online;

namespace {
Int16 NextSlot(Int16 slot) { return slot >= RecvQueueSize - 1 ? Int16{0} : static_cast<Int16>(slot + 1); }

const QString kNotConnected = QStringLiteral("Not connected to the server: the request was not sent.");
const QString kUnsendable = QStringLiteral("The character \"|\" and the text \"EOF\" cannot be sent: please change what you typed.");
// The server closes a login or a new user whose texts hold one, as it
// closes a request it cannot read: the player is told here instead.
const QString kControlCharacter =
    QStringLiteral("What you typed holds a control character that cannot be sent: please change what you typed.");
const QString kLost = QStringLiteral("The connection to the server was lost.");

// The boxes of each page whose text goes on the wire.
QStringList SentBoxes(Int16 page) {
    switch (page) {
    case 1:
        return {QStringLiteral("txtInfo(0)"), QStringLiteral("txtInfo(1)"), QStringLiteral("txtInfo(3)"),
                QStringLiteral("txtInfo(4)"), QStringLiteral("txtInfo(5)"), QStringLiteral("txtBio")};
    case 2: return {QStringLiteral("txtInfo(6)"), QStringLiteral("txtInfo(7)")};
    case 4:
        return {QStringLiteral("txtInfo(31)"), QStringLiteral("txtInfo(32)"), QStringLiteral("txtInfo(34)"),
                QStringLiteral("txtInfo(35)"), QStringLiteral("txtInfo(36)"), QStringLiteral("txtBio2")};
    default: return {};
    }
}

QString Flag(bool ticked) { return ticked ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

UploadCore::UploadCore() {
    Timer1.setInterval(rules::kOnlineDeadlineMs);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    InstallBuiltInHandlers();
}

UploadCore::~UploadCore() = default;

UploadCore& Online() {
    static UploadCore core;
    return core;
}

void ResetOnlineClient() { Online().Reset(); }

void UploadCore::InstallBuiltInHandlers() {
    handlers_.clear();
    handlers_[codes::kNotice] = [this](const wire::Fields& r) { Reply_Notice(r); };
    handlers_[codes::kLogin] = [this](const wire::Fields& r) { Reply_Login(r); };
    handlers_[codes::kNewUser] = [this](const wire::Fields& r) { Reply_New_User(r); };
    handlers_[codes::kEditUser] = [this](const wire::Fields& r) { Reply_Edit_User(r); };
}

void UploadCore::SetReplyHandler(int code, ReplyHandler handler) {
    if (handler)
        handlers_[code] = std::move(handler);
    else
        handlers_.erase(code);
}

void UploadCore::SetSocketControl(ISocketControl* socket) {
    if (socket_) socket_->OnConnect = socket_->OnDataArrival = socket_->OnClose = socket_->OnError = nullptr;
    socket_ = socket;
    if (!socket_) {
        EndWait(WaitEnd::Closed);
        return;
    }
    socket_->OnConnect = [this] { Winsock1_Connect(); };
    socket_->OnDataArrival = [this] { Winsock1_DataArrival(); };
    socket_->OnClose = [this] { Winsock1_Close(); };
    socket_->OnError = [this] { Winsock1_Error(); };
}

void UploadCore::Reset() {
    SetSocketControl(nullptr);
    view_ = nullptr;
    Timer1.stop();
    TimedOut = false;
    UploadWarn = 0;
    receiver_.Reset();
    receiving_ = false;
    asked_.clear();
    awaited_.clear();
    answerLate_ = false;
    closeAnnounced_ = false;
    waitEnd_ = WaitEnd::None;
    loginName_.clear();
    userName_.clear();
    loggedIn_ = nullptr;
    ended_ = nullptr;
    InstallBuiltInHandlers();
}

void UploadCore::SetSessionHooks(std::function<void()> loggedIn, std::function<void()> ended) {
    loggedIn_ = std::move(loggedIn);
    ended_ = std::move(ended);
}

void UploadCore::SessionEnded() {
    if (ended_) ended_();
    userName_.clear();
}

void UploadCore::Print(const QString& text, Int32 color) {
    if (view_) view_->PrintStatus(text, color);
}

// --- window life cycle and buttons ------------------------------------------

void UploadCore::Form_Load() {
    UploadWarn = 0;
    if (view_) view_->Set_Buttons(0);
}

void UploadCore::Form_Unload() {
    if (view_) view_->Unload_Online_Forms();
    Disconnect();
    Timer1.stop();
}

void UploadCore::cmdSubmitLogin_Click() { Connection_Sequence(); }
void UploadCore::cmdSubmitNew_Click() { Connection_Sequence(); }

void UploadCore::cmdCloseLogin_Click() {
    Timer1.stop();
    Disconnect();
    if (view_) view_->Set_Buttons(0);
}

void UploadCore::cmdLogOff_Click() {
    Disconnect();
    if (view_) view_->Set_Buttons(0);
}

void UploadCore::cmdSubmitEdit_Click() {
    if (!Validate_Input()) return;
    Send_Request(codes::kEditUser, {view_->Text(QStringLiteral("txtInfo(31)")), view_->Text(QStringLiteral("txtInfo(32)")),
                     view_->Text(QStringLiteral("txtInfo(34)")), view_->Text(QStringLiteral("txtInfo(35)")),
                     view_->Text(QStringLiteral("txtInfo(36)")), Flag(view_->Checked(QStringLiteral("chkView2"))),
                     view_->Text(QStringLiteral("txtBio2"))});
}

bool UploadCore::Validate_Input() {
    if (!view_) return false;
    const Int16 page = view_->VisiblePage();
    auto text = [this](const char* name) { return view_->Text(QString::fromLatin1(name)); };
    auto refuse = [](const char* message) {
        MsgBox(QString::fromLatin1(message));
        return false;
    };
    if (page == 1) {
        if (text("txtInfo(1)") != text("txtInfo(2)")) return refuse("Password and Verification does not match.");
        if (text("txtInfo(1)").size() < 5) return refuse("Password must be at least 5 characters in length.");
        if (text("txtInfo(0)").isEmpty()) return refuse("You must have a user name.");
        // The server refuses a longer name as if it were taken.
        if (text("txtInfo(0)").size() > wire::kUserNameMax) {
            Print(QStringLiteral("The user name is too long: at most %1 characters.").arg(wire::kUserNameMax), Red);
            return false;
        }
        if (text("txtInfo(4)").isEmpty()) return refuse("You must have an email.");
    } else if (page == 2) {
        if (text("txtInfo(6)").isEmpty()) return refuse("You must have a user name.");
        if (text("txtInfo(7)").isEmpty()) return refuse("You have not supplied a password.");
    } else if (page == 4) {
        if (text("txtInfo(32)") != text("txtInfo(33)"))
            return refuse("New Password and Verification does not match.");
    } else {
        return false;
    }
    // Nothing typed may break the message apart on the wire.
    for (const QString& box : SentBoxes(page)) {
        const QString typed = view_->Text(box);
        if (!wire::IsSendableField(typed)) {
            Print(kUnsendable, Red);
            return false;
        }
        if (!wire::IsTypedText(typed)) {
            Print(kControlCharacter, Red);
            return false;
        }
    }
    return true;
}

// --- connection --------------------------------------------------------------

void UploadCore::Connection_Sequence() {
    if (!Validate_Input()) return;
    // The wait counts from here, so that an outcome the socket reports at
    // once (an address that cannot be used) ends it too.
    ++waitDepth_;
    waitEnd_ = WaitEnd::None;
    const quint64 generation = waitGeneration_;
    const QString address = onlinesettings::ServerAddress();
    const int state = socket_ ? socket_->State() : ISocketControl::kClosed;
    if (address.isEmpty()) {
        Print(QStringLiteral("You must set the IP of the server in the User Options"), White);
    } else if (state == ISocketControl::kConnected) {
        Print(QStringLiteral("Already logged in."), White);
    } else if (state != ISocketControl::kClosed || !socket_) {
        Print(QStringLiteral("Winsock busy."), White);
    } else {
        Print(QStringLiteral("Attempting Connection...."), Yellow);
        receiver_.Reset();
        RecvPartial.clear();
        ForgetAsked();
        awaited_.clear();
        closeAnnounced_ = false;
        socket_->Connect(address, onlinesettings::ServerPort());
    }

    // Wait for the connection, running the window system's events meanwhile.
    // Every outcome ends the wait: connected, refused, closed, the time-out,
    // Cancel or the window's closing.
    Timer1.start();
    TimedOut = false;
    while (generation == waitGeneration_ && !TimedOut &&
           !(socket_ && socket_->State() == ISocketControl::kConnected))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --waitDepth_;

    const WaitEnd how = std::exchange(waitEnd_, WaitEnd::None);
    if (how == WaitEnd::TimedOut || how == WaitEnd::Failed) {
        Timer1.stop();
        Print(QStringLiteral("Cannot Connect, Server may be down or if you are behind a firewall, it may be causing "
                             "you trouble. Please try again later."),
              Red);
        Disconnect();
    }
}

void UploadCore::EndWait(WaitEnd how) {
    if (waitDepth_ == 0) return;
    if (waitEnd_ == WaitEnd::None) waitEnd_ = how;
    ++waitGeneration_;
    // Wakes the waiting loop, which sleeps until an event comes.
    QCoreApplication::postEvent(this, new QEvent(QEvent::None));
}

void UploadCore::Timer1_Timer() {
    TimedOut = true;
    Timer1.stop();
    EndWait(WaitEnd::TimedOut);
    // Each answer awaited now is overdue. It stays awaited, so that one
    // that still comes is known for late; its late() runs once, here.
    std::vector<LateHandler> overdue;
    for (Awaited& a : awaited_)
        if (!a.overdue) {
            a.overdue = true;
            if (a.late) overdue.push_back(a.late);
        }
    for (const LateHandler& late : overdue) late(Missing::Deadline);
}

void UploadCore::Winsock1_Connect() {
    Timer1.stop();
    EndWait(WaitEnd::Connected);
    if (!socket_ || socket_->State() != ISocketControl::kConnected || !view_) return;
    const Int16 page = view_->VisiblePage();
    const auto& player = CurrentPlayer();
    // A server that takes the connection and then says nothing ends the
    // attempt at the deadline; one that closes first is told by the close.
    auto unanswered = [this](const QString& line) {
        return [this, line](Missing why) {
            if (why != Missing::Deadline) return;
            Print(line, Red);
            Disconnect();
        };
    };
    if (page == 2) {
        loginName_ = view_->Text(QStringLiteral("txtInfo(6)"));
        if (Send_Request(codes::kLogin, {loginName_, view_->Text(QStringLiteral("txtInfo(7)")),
                             appversion::Text(), QString::number(player->OnlineID()), player->PlayerName()}))
            AwaitAnswer(codes::kLogin,
                        unanswered(QStringLiteral("The server did not answer the login in time: you are not logged "
                                                  "in. Please try again later.")));
    } else if (page == 1) {
        if (Send_Request(codes::kNewUser, {view_->Text(QStringLiteral("txtInfo(0)")), view_->Text(QStringLiteral("txtInfo(1)")),
                             view_->Text(QStringLiteral("txtInfo(3)")), view_->Text(QStringLiteral("txtInfo(4)")),
                             view_->Text(QStringLiteral("txtInfo(5)")), Flag(view_->Checked(QStringLiteral("chkView"))),
                             view_->Text(QStringLiteral("txtBio")), appversion::Text()}))
            AwaitAnswer(codes::kNewUser,
                        unanswered(QStringLiteral("The server did not answer the new user in time: it is not known "
                                                  "whether the user was created. Try to log in with it later.")));
    }
}

void UploadCore::Winsock1_Error() {
    // Connecting failed (refused, no such host): the wait ends at once.
    EndWait(WaitEnd::Failed);
}

void UploadCore::Winsock1_Close() {
    if (socket_) socket_->Close();
    // A close while the connection is awaited ends the wait and its clock.
    Timer1.stop();
    EndWait(WaitEnd::Closed);
    // A server that closes without a word before it answers the login (or
    // the new user) could not read it: most often the game's connection
    // settings do not match it, the key above all, which leaves nothing else
    // to see. One that says why (the login came too late) read no login.
    const bool unanswered = Outstanding(codes::kLogin) > 0 || Outstanding(codes::kNewUser) > 0;
    // A server that ends a connection on purpose says why first; one that
    // goes without a word, or while a request waits, was lost (the peer
    // closing and the peer dying look alike on the socket).
    const bool waiting = AnyOutstanding();
    const bool announced = std::exchange(closeAnnounced_, false);
    ForgetAsked();
    if (socket_ && socket_->State() != ISocketControl::kClosed) {
        AnswersLate();
        Print(QStringLiteral("Problems logging off."), White);
        SessionEnded();
    } else {
        if (unanswered && !announced)
            Print(QStringLiteral("The server did not answer the login. The server address, port and connection key "
                                 "in User Options must match the server's."),
                  Red);
        else if (announced && !waiting)
            Print(QStringLiteral("Connection closed successfully."), White);
        else
            Print(kLost, Red);
        AnswersLate();
        if (view_) view_->Unload_Online_Forms();
        Disconnect();
        if (view_) {
            view_->Set_Buttons(0);
            view_->Lock_Frame(false);
        }
    }
    LoggedIn = num::False;
}

void UploadCore::Disconnect() {
    if (socket_) socket_->Close();
    LoggedIn = num::False;
    ForgetAsked();
    closeAnnounced_ = false;
    AnswersLate();
    EndWait(WaitEnd::Closed);
    Print(QStringLiteral("Disconnected."), White);
    SessionEnded();
}

// --- sending -----------------------------------------------------------------

bool UploadCore::Is_Connected() const { return socket_ && socket_->State() == ISocketControl::kConnected; }

QByteArray UploadCore::CurrentKey() const {
    return wire::ToWire(LoggedIn ? SessionKey : onlinesettings::DefaultKey());
}

bool UploadCore::Send_Data(const QString& message) {
    if (!Is_Connected()) {
        Print(kNotConnected, Red);
        return false;
    }
    const QByteArray plain = wire::ToWire(message);
    bool ok = false;
    const int code = plain.left(plain.indexOf('|')).toInt(&ok);
    socket_->SendData(wire::Scramble(CurrentKey(), plain));
    if (ok && codes::IsAnswered(code)) ++asked_[code].sent;
    return true;
}

bool UploadCore::Send_Request(int code, const QStringList& fields) {
    const auto plain = wire::Frame(code, fields);
    if (!plain) {
        Print(kUnsendable, Red);
        return false;
    }
    return Send_Data(wire::FromWire(*plain));
}

bool UploadCore::CanSend(int code, const QStringList& fields) {
    if (!wire::Frame(code, fields)) {
        Print(kUnsendable, Red);
        return false;
    }
    if (!Is_Connected()) {
        Print(kNotConnected, Red);
        return false;
    }
    return true;
}

bool UploadCore::RefuseWithoutCharacter(const QString& what) {
    if (CurrentPlayer()->PlayerNum() != -1) return false;
    Print(QStringLiteral("No character is loaded: load one with Load Character in the main menu to %1.").arg(what),
          Red);
    return true;
}

int UploadCore::Outstanding(int code) const {
    const auto it = asked_.find(code);
    return it == asked_.end() ? 0 : static_cast<int>(it->second.sent - it->second.answered);
}

bool UploadCore::AnyOutstanding() const {
    return std::any_of(asked_.begin(), asked_.end(), [](const auto& a) { return a.second.sent > a.second.answered; });
}

void UploadCore::ForgetAsked() {
    for (auto& [code, a] : asked_) a.answered = a.sent;
}

bool UploadCore::AnyAwaitedInTime() const {
    return std::any_of(awaited_.begin(), awaited_.end(), [](const Awaited& a) { return !a.overdue; });
}

void UploadCore::AwaitAnswer(int code, LateHandler late) {
    const auto it = asked_.find(code);
    if (it == asked_.end() || it->second.sent == it->second.answered) return;  // nothing of it awaits an answer
    awaited_.push_back({code, it->second.sent, std::move(late)});
    Timer1.start();
}

void UploadCore::AnswersLate() {
    // Taken first: a late() that prints may run the events, and with them
    // another end of the connection.
    const std::vector<Awaited> ended = std::exchange(awaited_, {});
    for (const Awaited& a : ended)
        if (a.late && !a.overdue) a.late(Missing::ConnectionEnded);
}

// --- receiving ---------------------------------------------------------------

void UploadCore::Winsock1_DataArrival() {
    // A read already running (a handler's box is open below it) takes the
    // new data up when that handler returns, so messages keep their order
    // and one chunk is never split inside another.
    if (receiving_) return;
    receiving_ = true;
    const auto done = qScopeGuard([this] { receiving_ = false; });
    while (socket_ && socket_->HasData()) Unscramble_Stream(socket_->GetData());
}

void UploadCore::Unscramble_Stream(const QByteArray& chunk) {
    receiver_.Feed(chunk);
    for (;;) {
        // The key is chosen anew for every message: a successful login
        // reply switches the rest of its chunk to the session key, as the
        // server switches right after sending it.
        receiver_.SetKey(CurrentKey());
        const auto item = receiver_.Next();
        if (!item) break;
        if (item->kind == wire::Receiver::Kind::TooLong)
            Print(QStringLiteral("A message from the server was too long and was ignored."), Red);
        else
            Queue_Receive(item->text);
    }
    RecvPartial = wire::FromWire(receiver_.Partial());
}

void UploadCore::Queue_Receive(const QByteArray& message) {
    const Int16 next = NextSlot(QueueTail);
    if (next == QueueHead) {
        Print(QStringLiteral("queue overflow error 1"), Red);
        return;
    }
    RecvQueue[QueueTail] = wire::FromWire(message);
    QueueTail = next;
    if (!Dispatching) Dispatch_Replies();
}

void UploadCore::Dispatch_Replies() {
    Dispatching = num::True;
    while (QueueHead != QueueTail) {
        const wire::Fields reply(wire::ToWire(RecvQueue[QueueHead]));
        const int code = reply.Code();
        try {
            // Which codes exist, which are answered and which may come
            // unasked is the wire's table; any code a request of the game's
            // awaits goes to its handler, a new one too.
            const bool asked = Outstanding(code) > 0 && codes::IsAnswered(code);
            bool late = false;
            if (asked) {
                // The server answers the requests of a code in order.
                const quint64 number = ++asked_[code].answered;
                const auto mine = std::find_if(awaited_.begin(), awaited_.end(), [code, number](const Awaited& a) {
                    return a.code == code && a.number == number;
                });
                if (mine != awaited_.end()) {
                    late = mine->overdue;
                    awaited_.erase(mine);
                }
                if (!AnyAwaitedInTime() && waitDepth_ == 0) Timer1.stop();
            }
            closeAnnounced_ = code == codes::kNotice;
            if (asked || codes::MayComeUnasked(code)) {
                const auto it = handlers_.find(code);
                const bool outer = std::exchange(answerLate_, late);
                const auto restore = qScopeGuard([this, outer] { answerLate_ = outer; });
                if (it != handlers_.end()) it->second(reply);
            } else if (codes::Find(code) && codes::IsAnswered(code)) {
                Print(QStringLiteral("A reply %1 from the server that was not asked for was ignored.").arg(code), Red);
            }
        } catch (const BMError& e) {
            Print(QStringLiteral("A reply from the server could not be read: %1").arg(e.Description()), Red);
        } catch (const std::exception& e) {
            Print(QStringLiteral("A reply from the server could not be read: %1").arg(QString::fromUtf8(e.what())),
                  Red);
        }
        QueueHead = NextSlot(QueueHead);
    }
    Dispatching = num::False;
}

// --- replies of the login and the account -------------------------------------

void UploadCore::Reply_Notice(const wire::Fields& reply) {
    try {
        Print(reply.Text(2), White);
    } catch (const BMError& e) {
        Show_Unexpected_Error(e);
    }
}

void UploadCore::Reply_Login(const wire::Fields& reply) {
    const QString result = reply.Text(2);
    if (result == QLatin1String("#S")) {
        const QString key = reply.Text(3);
        if (key.isEmpty()) {
            // Without a key nothing after the login could be read.
            Print(QStringLiteral("Login failed: the server sent no session key."), Red);
            Disconnect();
            return;
        }
        SessionKey = key;
        LoggedIn = num::True;
        userName_ = loginName_;
        Print(QStringLiteral("Login successful, Welcome."), Yellow);
        Print(reply.Text(5), White);
        Print(QStringLiteral("Users Logged In: ") + reply.Text(6), White);
        Print(QStringLiteral("Current Top Player: "), Green);
        if (reply.Text(7) == QLatin1String("#none"))
            Print(QStringLiteral("none"), White);
        else
            Print(reply.Text(7) + QStringLiteral(" Level: ") + reply.Text(9) + QStringLiteral(" Owned by: ") +
                      reply.Text(8),
                  White);
        if (view_) view_->Set_Buttons(3);
        // The server sends nothing unasked (messages, chat, notices) until it
        // has heard from us under the session key, so one request goes out
        // at once: leaving no room (0), which has no answer and no effect.
        Send_Request(codes::kLeaveRoom, {QStringLiteral("0")});
        if (loggedIn_) loggedIn_();
    } else if (result == QLatin1String("#F1")) {
        Print(reply.Text(3), Red);
        Print(QStringLiteral("This Players Online ID has been reset. Relogin and upload the character again."), Red);
        CurrentPlayer()->SetOnlineID(0);
        Disconnect();
    } else {
        Print(reply.Text(3), Red);
        Disconnect();
    }
}

void UploadCore::Reply_New_User(const wire::Fields& reply) {
    if (reply.Text(2) == QLatin1String("#S")) {
        Print(QStringLiteral("New User Created, please log in."), Green);
        Disconnect();
        if (view_) view_->Set_Buttons(0);
    } else {
        // A server that could not serve the request says why; the name is
        // not taken then.
        Print(wire::RefusalCause(reply).value_or(QStringLiteral("Failed to create new user, select another user name.")),
              Red);
        Disconnect();
    }
}

void UploadCore::Reply_Edit_User(const wire::Fields& reply) {
    if (reply.Text(2) == QLatin1String("#S")) {
        Print(QStringLiteral("User Successfully Updated."), Green);
        if (view_) view_->Set_Buttons(3);
    } else {
        Print(wire::RefusalCause(reply).value_or(QStringLiteral("Password Incorrect.")), Red);
    }
}

// --- the procedure names the rest of the client calls ------------------------

namespace mdlPublic {
QString Scramble_Text(const QString& key, const QString& text) {
    // Character codes stand for the bytes, so the result keeps its length and
    // scrambling it again gives the text back.
    return QString::fromLatin1(wire::Scramble(key.toLatin1(), text.toLatin1()));
}
bool Is_Connected() { return Online().Is_Connected(); }
void Send_Data(const QString& message) { Online().Send_Data(message); }
}  // namespace mdlPublic

namespace mdlMain {
void Dispatch_Replies() { Online().Dispatch_Replies(); }
}  // namespace mdlMain
