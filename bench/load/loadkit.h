#pragma once
// What the load runs share: their accounts and the server program they
// start, what their users saw of the lines and lists, and waiting on this
// thread's events.
#include "protocol/wire.h"
#include "server/passwords.h"
#include "server/store.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <vector>

namespace server {

// Runs this thread's events until done() holds; false when ms pass first.
// It sleeps while nothing happens (a load run's own process must not take a
// core from the server it measures), waking every few milliseconds to look
// again at what no event announces: a log file, a process's state, the time.
bool Pump(const std::function<bool()>& done, int ms);

// The accounts "<prefix>0", "<prefix>1", ... of a run, all with one
// password, hashed once a group at the group's cost.
struct AccountGroup {
    QString prefix;
    int count = 0;
    HashCost cost;
};
// Puts them straight into the store, in one transaction: a run measures
// logins, not account creation. False, with why, when no hash can be made.
bool AddAccounts(Store& store, const QString& password, const std::vector<AccountGroup>& groups, QString* why);

// How a run starts the server program: on a free loopback port, with its
// store.
struct ServerProgramOptions {
    QString storeFile;
    int loginDeadlineSeconds = 30;
    int unauthenticatedPerAddress = 8;
    int hashThreads = 0;  // 0: the program's own default
};

// The server program in a process of its own, its log in a file.
class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    // Starts it and waits until it says where it listens; false, with why,
    // when it cannot start or does not listen.
    bool Start(const QString& program, const ServerProgramOptions& options, const QString& logFile, QString* why);
    // Waits until its log holds pattern and gives the first captured text;
    // empty when the log never holds it or the program ended.
    QString WaitForLog(const QRegularExpression& pattern, int ms);
    quint16 Port() const { return port_; }
    // Its process id; 0 when it does not run.
    qint64 Pid() const { return proc_.state() == QProcess::Running ? proc_.processId() : 0; }
    // Asks it to end, then ends it.
    void Stop();

private:
    QProcess proc_;
    QString logFile_;
    quint16 port_ = 0;
};

// What the users of a talk saw: each line said to a room must reach every
// other member once, and every list asked for must be answered.
struct Deliveries {
    qint64 linesSent = 0;
    qint64 deliveriesExpected = 0;
    qint64 deliveriesReceived = 0;
    qint64 duplicates = 0;
    qint64 lost = 0;
    qint64 listRequests = 0;
    qint64 listReplies = 0;
    bool Whole() const { return lost == 0 && duplicates == 0 && listReplies == listRequests; }
};

// A user's connection in a load run, speaking the wire as the game does.
struct LoadUser {
    std::unique_ptr<QTcpSocket> socket;
    wire::Receiver rx;
    QByteArray key;
    bool answered = false;  // the login reply came, whatever it said
    bool loggedIn = false;
    bool inRoom = false;
    bool closed = false;
    qint64 room = 0;

    // The socket made, reading with the key in force; not yet connected.
    void MakeSocket(const QByteArray& defaultKey);
    // A request under the key in force; nothing once the connection closed.
    void Send(int code, const QStringList& fields);
    // Request 1 as the game sends it.
    void SendLogin(const QString& name, const QString& password, const QString& character);
    // Reply 1: on "#S" its session key is in force both ways.
    void TakeLogin(const wire::Fields& reply);
};

}  // namespace server
