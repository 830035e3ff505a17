#pragma once
// A bounded load run over loopback: many simultaneous connections log in,
// sit in chat rooms, say lines and ask for lists for a fixed time, and every
// line is checked to reach every other member of its room exactly once.
// Before it a storm of fresh connections logs in at once; after it the users
// talk again while hundreds of connections that never log in come and go.
// The server runs in this process, or as the server program in a process of
// its own, so that its memory is its own and the clients' work is not its.
#include "bench/load/loadkit.h"
#include "server/choices.h"
#include "server/passwords.h"

#include <QString>
#include <QThread>
#include <utility>

namespace server {

struct LoadSettings {
    int connections = 300;
    int durationMs = 3000;  // of each talk
    int roomSize = 20;
    int lineEveryMs = 250;  // per connection
    int listEvery = 4;      // every n-th tick asks for a list instead
    HashCost hashCost = DefaultHashCost();
    int hashThreads = DefaultHashThreads();
    // Empty: the server runs in this process. Otherwise the server program,
    // started with its store, on a free loopback port, with the options below.
    QString serverProgram;
    // Fresh connections that log in at the same moment, before the talk.
    int stormLogins = 0;
    // Connections that never log in, opened in waves during a second talk;
    // every other one is closed by the peer, the rest are left to the server.
    int idleConnections = 0;
    // The server's login deadline and its places per address for silent
    // connections.
    int loginDeadlineMs = 5000;
    int unauthenticatedPerAddress = 100;
    // A server in this process only: its login deadline runs on a clock of
    // the run's own, which stands still while the users log in (no deadline
    // can cut a login however busy the machine), goes with the second talk
    // while the idle connections come and go, and passes every deadline
    // after it.
    bool steppedDeadlines = false;
    // The users' logins that may wait for their answer at once.
    int loginsInFlight = 25;
};

// What the users saw during one talk.
struct TalkFigures : Deliveries {
    qint64 talkMs = 0;
    std::pair<double, double> listLatencyMs{0, 0};  // median, 99th percentile
    std::pair<double, double> lineLatencyMs{0, 0};
    QString Report() const;
};

struct LoadFigures {
    int connections = 0;
    int loggedIn = 0;
    int dropped = 0;  // users' connections closed before the end
    TalkFigures quiet;
    // The storm.
    int stormLogins = 0;
    int stormAnswered = 0;
    double stormMedianMs = 0;
    double stormSlowestMs = 0;
    qint64 stormWallMs = 0;       // from the first connection to the last answer
    qint64 stormServerCpuMs = 0;  // CPU the server process used meanwhile
    int stormBusyThreads = 0;     // the server's threads that used CPU meanwhile (own process only)
    // The second talk, with idle connections coming and going.
    bool withIdle = false;
    TalkFigures busy;
    int idleOpened = 0;
    int idleClosedByPeer = 0;
    int idleRefused = 0;   // closed to make room for a newer one of the address
    int idleTimedOut = 0;  // closed by the login deadline
    int idleOtherClose = 0;  // closed by the server without either notice
    int idleLeftOpen = 0;  // still open when the run ended (aborted then)
    qint64 elapsedMs = 0;
    // The server's peak resident memory, and where it ran.
    qint64 serverPeakRssKb = 0;
    bool serverOwnProcess = false;
    int hashThreads = 0;
    QString failure;  // why the run could not be made, empty when it was
    bool Passed() const {
        return failure.isEmpty() && dropped == 0 && loggedIn == connections && quiet.Whole() &&
               (!withIdle || (busy.Whole() && idleLeftOpen == 0 && idleOtherClose == 0)) && stormAnswered == stormLogins;
    }
    QString Report() const;
};

// Runs the load against a fresh server with its store in storeDir.
LoadFigures RunLoad(const LoadSettings& settings, const QString& storeDir);

}  // namespace server
