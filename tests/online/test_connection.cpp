// The connection sequence with the time-out driven by the test, and the
// replies of the login and the account against a socket the test drives.
#include "online_fakes.h"

#include "model/gamerules.h"
#include "protocol/codes.h"
#include "support/scripted_boxes.h"

#include <QTimer>
#include <algorithm>

namespace codes = wire::codes;

namespace {
// The line shown when the connection cannot be made, whether the socket refused, the time-out
// fired or the socket was busy; several cases below expect it word for word.
const QString kCannot = QStringLiteral(
    "Cannot Connect, Server may be down or if you are behind a firewall, it may be causing you trouble. Please try "
    "again later.");
}

// Sets up the login page (page 2) with user "wren", password "secret1" and a player "Aldric" with
// online ID 42. These values reappear in the expected request 1 text
// "1|wren|secret1|1.1.5|42|Aldric|EOF|".
class ConnectionTest : public OnlineTest {
public:
    // Records the message boxes the code under test raises, so a check that fails with a box can
    // be told apart from one that fails with a red line; it is cleared between cases.
    ScriptedBoxes boxes;
    void SetUp() override {
        OnlineTest::SetUp();
        view.page = 2;
        view.texts[QStringLiteral("txtInfo(6)")] = QStringLiteral("wren");
        view.texts[QStringLiteral("txtInfo(7)")] = QStringLiteral("secret1");
        CurrentPlayer()->SetPlayerName(QStringLiteral("Aldric"));
        CurrentPlayer()->SetOnlineID(42);
    }
    // Runs the login button with something happening during its wait.
    void SubmitWhile(std::function<void()> during) {
        // A zero-interval single shot runs only once the event loop turns, so the callback fires
        // inside the wait that cmdSubmitLogin_Click enters, not before the connection attempt
        // begins.
        QTimer::singleShot(0, [during] { during(); });
        Online().cmdSubmitLogin_Click();
    }
};

// Each case ends the login's wait in a different way and checks the printed lines and how many
// times connect was called.
TEST_F(ConnectionTest, TheWaitEndsOnEveryOutcome) {
    const struct {
        const char* name;
        QString address;
        // The socket state forced before the click; kConnecting stands for a socket already busy.
        int stateBefore;
        std::function<void(ConnectionTest&)> during;
        QStringList lines;
        // Expected calls to connect: 0 when there is no address or the socket is busy, since no
        // attempt is made then.
        int connects;
    } cases[] = {
        {"connected: request 1 goes out", QStringLiteral("127.0.0.1"), ISocketControl::kClosed,
         [](ConnectionTest& t) { t.socket.Connected(); }, {QStringLiteral("Attempting Connection....")}, 1},
        {"refused", QStringLiteral("127.0.0.1"), ISocketControl::kClosed, [](ConnectionTest& t) { t.socket.Refused(); },
         {QStringLiteral("Attempting Connection...."), kCannot, QStringLiteral("Disconnected.")}, 1},
        {"time-out", QStringLiteral("127.0.0.1"), ISocketControl::kClosed,
         [](ConnectionTest&) { Online().Timer1_Timer(); },
         {QStringLiteral("Attempting Connection...."), kCannot, QStringLiteral("Disconnected.")}, 1},
        {"closed during the wait", QStringLiteral("127.0.0.1"), ISocketControl::kClosed,
         [](ConnectionTest& t) { t.socket.PeerClosed(); },
         {QStringLiteral("Attempting Connection...."), QStringLiteral("The connection to the server was lost."),
          QStringLiteral("Disconnected.")},
         1},
        {"Cancel during the wait", QStringLiteral("127.0.0.1"), ISocketControl::kClosed,
         [](ConnectionTest&) { Online().cmdCloseLogin_Click(); },
         {QStringLiteral("Attempting Connection...."), QStringLiteral("Disconnected.")}, 1},
        {"no address: the time-out follows", QString(), ISocketControl::kClosed,
         [](ConnectionTest&) { Online().Timer1_Timer(); },
         {QStringLiteral("You must set the IP of the server in the User Options"), kCannot,
          QStringLiteral("Disconnected.")},
         0},
        {"busy", QStringLiteral("127.0.0.1"), ISocketControl::kConnecting,
         [](ConnectionTest& t) { t.socket.Refused(); },
         {QStringLiteral("Winsock busy."), kCannot, QStringLiteral("Disconnected.")}, 0},
    };
    // SetUp runs again for each case, so the view, socket and player start afresh and no lines
    // carry over from the previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An empty address prints the User Options line instead of attempting a connection; only
        // the driven time-out then ends the wait.
        onlinesettings::SetServerAddress(c.address);
        socket.state = c.stateBefore;
        // The case's callback is wrapped so it receives this fixture when it fires during the
        // wait.
        SubmitWhile([this, &c] { c.during(*this); });
        EXPECT_EQ(view.Texts(), c.lines);
        EXPECT_EQ(socket.connects, c.connects);
        // The deadline may keep running only when the socket ended up connected, because it then
        // times the login's answer. Every other outcome must stop it.
        EXPECT_FALSE(Online().Timer1.isActive() && socket.state != ISocketControl::kConnected);
    }
}

// refuseAtOnce makes the fake refuse inside the connect call itself, before any wait has begun.
// The wait must still end at once and not linger until the deadline.
TEST_F(ConnectionTest, AnAddressRefusedInsideConnectEndsTheWaitAtOnce) {
    socket.refuseAtOnce = true;
    Online().cmdSubmitLogin_Click();
    // Ended by the refusal: the time-out, which would print the same lines,
    // never came.
    EXPECT_FALSE(Online().TimedOut);
    EXPECT_FALSE(Online().Timer1.isActive());
    EXPECT_EQ(view.Texts(), QStringList({QStringLiteral("Attempting Connection...."), kCannot, QStringLiteral("Disconnected.")}));
}

// Sent(0, key) reads back the first message sent, descrambled under the default key, because no
// session key exists before the login's answer.
TEST_F(ConnectionTest, ConnectedSendsTheLoginUnderTheDefaultKey) {
    SubmitWhile([this] { socket.Connected(); });
    EXPECT_EQ(socket.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(socket.port, 5500);
    // The connection's deadline now runs for the login's answer.
    EXPECT_TRUE(Online().Timer1.isActive());
    // The timer's interval equals the online deadline, so the same deadline restarts for the
    // login's answer.
    EXPECT_EQ(Online().Timer1.interval(), rules::kOnlineDeadlineMs);
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.Sent(0, key), QStringLiteral("1|wren|secret1|1.1.5|42|Aldric|EOF|"));
}

// Page 1 is the new-user page. Its request 2 carries txtInfo(0), (1), (3), (4) and (5), then the
// tick box as text, then the bio and the version; the verification txtInfo(2) is not sent.
TEST_F(ConnectionTest, NewUserPageSendsRequest2WithTheTickBox) {
    view.page = 1;
    const QMap<QString, QString> typed = {{QStringLiteral("txtInfo(0)"), QStringLiteral("wren")},
                                          {QStringLiteral("txtInfo(1)"), QStringLiteral("secret1")},
                                          {QStringLiteral("txtInfo(2)"), QStringLiteral("secret1")},
                                          {QStringLiteral("txtInfo(3)"), QStringLiteral("Wren Ash")},
                                          {QStringLiteral("txtInfo(4)"), QStringLiteral("w@x.org")},
                                          {QStringLiteral("txtInfo(5)"), QStringLiteral("31")},
                                          {QStringLiteral("txtBio"), QStringLiteral("Likes moss.")}};
    view.texts = typed;
    // Both tick states are tried. The sent list is cleared and the socket reset to closed before
    // each pass, so every pass connects anew and sends exactly one message.
    for (bool ticked : {false, true}) {
        socket.sent.clear();
        socket.state = ISocketControl::kClosed;
        view.checks[QStringLiteral("chkView")] = ticked;
        // Queued like SubmitWhile, so the connection completes during cmdSubmitNew_Click's wait.
        QTimer::singleShot(0, [this] { socket.Connected(); });
        Online().cmdSubmitNew_Click();
        ASSERT_EQ(socket.sent.size(), 1u);
        // The tick box travels as the words "True" or "False" in the sixth field.
        EXPECT_EQ(socket.Sent(0, key), QStringLiteral("2|wren|secret1|Wren Ash|w@x.org|31|%1|Likes moss.|1.1.5|EOF|")
                                           .arg(ticked ? QStringLiteral("True") : QStringLiteral("False")));
    }
}

// With the socket already connected the click prints one line, sends nothing and never starts a
// wait.
TEST_F(ConnectionTest, AlreadyConnectedSendsNothingAndDoesNotWait) {
    socket.state = ISocketControl::kConnected;
    Online().cmdSubmitLogin_Click();
    EXPECT_EQ(view.Texts(), QStringList{QStringLiteral("Already logged in.")});
    EXPECT_TRUE(socket.sent.empty());
}

// Each case fills one page with values that must fail Validate_Input. A named box means that box
// was shown; an empty one means no box at all and a single red line.
TEST_F(ConnectionTest, PagesFailingTheirChecksSendNothing) {
    const struct {
        Int16 page;
        QMap<QString, QString> texts;
        const char* box;  // the message box, or "" for a red line
    } cases[] = {
        {1, {{"txtInfo(1)", "abcd"}, {"txtInfo(2)", "abcd"}}, "Password must be at least 5 characters in length."},
        {1, {{"txtInfo(1)", "abcde"}, {"txtInfo(2)", "abcdf"}}, "Password and Verification does not match."},
        {1, {{"txtInfo(1)", "abcde"}, {"txtInfo(2)", "abcde"}}, "You must have a user name."},
        {1, {{"txtInfo(0)", "u"}, {"txtInfo(1)", "abcde"}, {"txtInfo(2)", "abcde"}}, "You must have an email."},
        {2, {{"txtInfo(7)", "pw"}}, "You must have a user name."},
        {2, {{"txtInfo(6)", "u"}}, "You have not supplied a password."},
        {4, {{"txtInfo(32)", "new"}}, "New Password and Verification does not match."},
        {2, {{"txtInfo(6)", "EOF"}, {"txtInfo(7)", "pw"}}, ""},
        {2, {{"txtInfo(6)", "a|b"}, {"txtInfo(7)", "pw"}}, ""},
        {4, {{"txtBio2", "bar | bar"}}, ""},
        // A control character would make the server close the connection as
        // unreadable, telling the player of a wrong key.
        {1, {{"txtInfo(0)", "u"}, {"txtInfo(1)", "abcde"}, {"txtInfo(2)", "abcde"}, {"txtInfo(4)", "e"},
             {"txtBio", "tab\vbed"}}, ""},
        {2, {{"txtInfo(6)", "u\x01"}, {"txtInfo(7)", "pw"}}, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        boxes.Clear();
        view.page = c.page;
        view.texts = c.texts;
        // The trace names the page and the expected box, so a failing case can be found in the
        // output.
        SCOPED_TRACE(QStringLiteral("page %1, %2").arg(c.page).arg(QString::fromLatin1(c.box)).toStdString());
        EXPECT_FALSE(Online().Validate_Input());
        // An empty box string has a zero first character, which selects the red-line branch.
        if (*c.box) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, QString::fromLatin1(c.box));
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
            ASSERT_EQ(view.lines.size(), 1u);
            EXPECT_EQ(view.lines[0].color, online::Red);
        }
    }
    // An empty new password with an empty verification passes.
    SetUp();
    view.page = 4;
    view.texts.clear();
    EXPECT_TRUE(Online().Validate_Input());
}

// An edit submitted while not connected sends nothing and prints one red line. Outstanding(5)
// stays 0, so no answer to request 5 is awaited.
TEST_F(ConnectionTest, ARequestWhileNotConnectedIsRefusedWithALine) {
    view.page = 4;
    view.texts.clear();
    Online().cmdSubmitEdit_Click();
    EXPECT_TRUE(socket.sent.empty());
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].color, online::Red);
    EXPECT_EQ(Online().Outstanding(5), 0);
}

TEST_F(ConnectionTest, ThePeersCloseEndsTheSessionButTheProgramsOwnCloseOnlyDisconnects) {
    // A server that ends the connection on purpose says why first; one that
    // goes without a word, or while a request waits for its answer, was
    // lost, whatever it said before. A line said in a chat room waits for
    // none: the server sends it to the room's other members only.
    const QString lost = QStringLiteral("The connection to the server was lost.");
    const QString closed = QStringLiteral("Connection closed successfully.");
    // A notice has code 0, as every message starting "0|" does; here it tells the player of a
    // login elsewhere.
    const QByteArray elsewhere = "0|You have logged in from another place.|EOF|";
    const struct {
        const char* what;
        std::vector<int> asked;          // requests sent first
        std::vector<QByteArray> before;  // what the server sent then
        QString line;
        Int32 color;
    } cases[] = {
        {"without a word", {}, {}, lost, online::Red},
        {"after a reply", {}, {"4|#S|wren|w@x.org|Wren|31|x|bio|x|today|EOF|"}, lost, online::Red},
        {"after a notice", {}, {elsewhere}, closed, online::White},
        {"after a notice, a request waiting", {codes::kUserCharacters}, {elsewhere}, lost, online::Red},
        {"after a notice, having said a chat line", {codes::kChatLine}, {elsewhere}, closed, online::White},
        {"a notice, then a reply", {}, {"0|Welcome.|EOF|", "4|#S|wren|w@x.org|Wren|31|x|bio|x|today|EOF|"}, lost,
         online::Red},
        // The server read no login: it says why it closes, and the key is
        // not to blame. The login still waits for its answer.
        {"a notice while the login is on its way", {codes::kLogin},
         {"0|You did not log in in time; please connect again.|EOF|"}, lost, online::Red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        socket.state = ISocketControl::kConnected;
        // Only when the login is among the asked requests is the session treated as mid-login;
        // otherwise it starts already logged in.
        const bool loggingIn = std::find(c.asked.begin(), c.asked.end(), codes::kLogin) != c.asked.end();
        LoggedIn = loggingIn ? num::False : num::True;
        // With the session key set to the default key, the messages scrambled below under key are
        // read.
        SessionKey = key;
        for (int code : c.asked) {
            // Each asked request is sent for real, so it counts as waiting for its answer, except
            // that a chat line waits for none.
            ASSERT_TRUE(Online().Send_Request(code, {QStringLiteral("x")}));
        }
        for (const QByteArray& m : c.before) {
            // A message that is not a notice is a reply. A request 4 goes out first so the "4|"
            // reply answers a waiting request and is not unasked.
            if (!m.startsWith("0|")) {
                ASSERT_TRUE(Online().Send_Request(4, {}));
            }
            socket.Arrive(Scrambled(key, m));
        }
        // Lines printed before the close are cleared, so only the close's own two lines are
        // compared.
        view.lines.clear();
        socket.PeerClosed();
        EXPECT_EQ(view.Texts(), QStringList({c.line, QStringLiteral("Disconnected.")}));
        EXPECT_EQ(view.lines.front().color, c.color);
        // A close by the peer unloads the view once and returns it to page 0, whatever the case.
        EXPECT_EQ(view.unloads, 1);
        EXPECT_EQ(view.page, 0);
        EXPECT_EQ(LoggedIn, num::False);
    }

    // The program's own log-off is checked last: it prints only "Disconnected.", unloads nothing,
    // closes the socket and clears the login.
    SetUp();
    socket.state = ISocketControl::kConnected;
    LoggedIn = num::True;
    Online().cmdLogOff_Click();
    EXPECT_EQ(view.Texts(), QStringList{QStringLiteral("Disconnected.")});
    EXPECT_EQ(view.unloads, 0);
    EXPECT_EQ(socket.state, ISocketControl::kClosed);
    EXPECT_EQ(LoggedIn, num::False);
}

// --- the replies of the login and the account ---------------------------------

TEST_F(ConnectionTest, LoginRepliesAsTheTableSays) {
    // In a reply, "#S" is success and the next field, here "k3yZZ", becomes the session key. After
    // the welcome and user count, a top player is given as name, level and owner, or "#none" shows
    // "none". "#F1" also resets the online ID from 42 to 0. "#F" keeps it. An empty key fails the
    // login.
    const struct {
        const char* reply;
        QStringList lines;
        Int16 page;
        bool loggedIn;
        Int32 onlineID;
        // What goes out at once after the reply: after a login, a request
        // under the session key (the server holds what comes unasked until
        // it hears one) that asks for nothing.
        QStringList sent;
    } cases[] = {
        {"1|#S|k3yZZ|x|Welcome to the moor|3|Borin|wren|12|EOF|",
         {"Login successful, Welcome.", "Welcome to the moor", "Users Logged In: 3", "Current Top Player: ",
          "Borin Level: 12 Owned by: wren"},
         3, true, 42, {"18|0|EOF|"}},
        {"1|#S|k3yZZ|x|hi|1|#none|EOF|",
         {"Login successful, Welcome.", "hi", "Users Logged In: 1", "Current Top Player: ", "none"}, 3, true, 42,
         {"18|0|EOF|"}},
        {"1|#F1|That character is not yours.|EOF|",
         {"That character is not yours.",
          "This Players Online ID has been reset. Relogin and upload the character again.", "Disconnected."},
         2, false, 0, {}},
        {"1|#F|Wrong password.|EOF|", {"Wrong password.", "Disconnected."}, 2, false, 42, {}},
        {"1|#S||x|hi|1|#none|EOF|", {"Login failed: the server sent no session key.", "Disconnected."}, 2, false, 42,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        SetUp();
        ConnectAndAsk(1);
        // Clearing here leaves only what the reply itself caused to be sent.
        socket.sent.clear();
        socket.Arrive(Scrambled(key, c.reply));
        QStringList sent;
        // Every sent message is read under the new session key. The failure cases send nothing, so
        // the list stays empty.
        for (std::size_t i = 0; i < socket.sent.size(); ++i) sent << socket.Sent(i, QStringLiteral("k3yZZ"));
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(view.Texts(), c.lines);
        EXPECT_EQ(view.page, c.page);
        // LoggedIn is numeric, so it is compared as non-zero against the expected bool.
        EXPECT_EQ(LoggedIn != 0, c.loggedIn);
        EXPECT_EQ(CurrentPlayer()->OnlineID(), c.onlineID);
    }
}

// Both the notice that follows "#S" in the same chunk and every later request use the new key;
// after log-off the default key applies again.
TEST_F(ConnectionTest, AfterTheLoginBothDirectionsUseTheSessionKey) {
    ConnectAndAsk(1);
    // The server switches right after its "#S": the notice behind it in the
    // same chunk is under the session key already.
    socket.Arrive(Scrambled(key, "1|#S|Qw9pX|x|hi|1|#none|EOF|") + Scrambled(QStringLiteral("Qw9pX"), "0|welcome back|EOF|"));
    // The key changed while the chunk was being read, which is why the notice scrambled under
    // "Qw9pX" was shown.
    EXPECT_EQ(SessionKey, QStringLiteral("Qw9pX"));
    EXPECT_EQ(view.lines.back().text, QStringLiteral("welcome back"));
    socket.sent.clear();
    ASSERT_TRUE(Online().Send_Request(4, {}));
    // A request with no fields is just its code and the EOF marker.
    EXPECT_EQ(socket.Sent(0, QStringLiteral("Qw9pX")), QStringLiteral("4|EOF|"));
    // Logged off, the default key is back.
    Online().cmdLogOff_Click();
    // Log-off closed the socket, so it is marked connected again to let Send_Request send.
    socket.state = ISocketControl::kConnected;
    socket.sent.clear();
    ASSERT_TRUE(Online().Send_Request(4, {}));
    EXPECT_EQ(socket.Sent(0, key), QStringLiteral("4|EOF|"));
}

// A new-user reply closes the connection either way: success goes to page 0 and failure stays on
// page 1. An edit reply keeps it open: success goes to page 3 and failure stays on page 4. A cause
// is shown only when it follows a plain "#F" and is not empty.
TEST_F(ConnectionTest, NewUserAndEditRepliesAsTheTableSays) {
    const struct {
        int code;
        Int16 pageBefore;
        const char* reply;
        QStringList lines;
        Int16 page;
        bool connected;
    } cases[] = {
        {2, 1, "2|#S|EOF|", {"New User Created, please log in.", "Disconnected."}, 0, false},
        {2, 1, "2|#F|EOF|", {"Failed to create new user, select another user name.", "Disconnected."}, 1, false},
        // A server that could not serve the request says why after the
        // failure marker: that cause is shown, not a guess at one.
        {2, 1, "2|#F|The server could not store this just now.|EOF|",
         {"The server could not store this just now.", "Disconnected."}, 1, false},
        {5, 4, "5|#S|EOF|", {"User Successfully Updated."}, 3, true},
        {5, 4, "5|#F|EOF|", {"Password Incorrect."}, 4, true},
        {5, 4, "5|#F|The server could not store this just now.|EOF|", {"The server could not store this just now."}, 4,
         true},
        // Only after the reply's own failure marker is a line a cause.
        {5, 4, "5|#F2|words|EOF|", {"Password Incorrect."}, 4, true},
        {5, 4, "5|#F||EOF|", {"Password Incorrect."}, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        SetUp();
        view.page = c.pageBefore;
        ConnectAndAsk(c.code);
        socket.Arrive(Scrambled(key, c.reply));
        EXPECT_EQ(view.Texts(), c.lines);
        EXPECT_EQ(view.page, c.page);
        EXPECT_EQ(socket.state == ISocketControl::kConnected, c.connected);
    }
}

// The edit sends the old and the new password, the email and the unticked box as "False", with
// unset fields as empty slots. The verification txtInfo(33) is not sent, and request 5 is then
// counted as waiting for its answer.
TEST_F(ConnectionTest, EditSendsRequest5WithTheTickBox) {
    view.page = 4;
    view.texts = {{QStringLiteral("txtInfo(31)"), QStringLiteral("old12")},
                  {QStringLiteral("txtInfo(32)"), QStringLiteral("new123")},
                  {QStringLiteral("txtInfo(33)"), QStringLiteral("new123")},
                  {QStringLiteral("txtInfo(35)"), QStringLiteral("w@y.org")}};
    socket.state = ISocketControl::kConnected;
    Online().cmdSubmitEdit_Click();
    ASSERT_EQ(socket.sent.size(), 1u);
    EXPECT_EQ(socket.Sent(0, key), QStringLiteral("5|old12|new123||w@y.org||False||EOF|"));
    EXPECT_EQ(Online().Outstanding(5), 1);
}
