#pragma once
// The chat load of many players, measured from outside: the server program
// in a process of its own, the players in several client processes of many
// connections each, every process on a loopback source address of its own
// (127.0.0.2, 127.0.0.3, ...). Each player sits in a room of 20, says a line
// every 250 ms and asks for the room list instead every fourth time; every
// line must reach every other member of its room exactly once. A storm of
// fresh logins can be set off while they talk.
//
// The players' accounts store a cheap hash, so that setting up thousands of
// them takes seconds; the storm's accounts store the server's real one.
#include "bench/load/loadkit.h"

#include <QString>
#include <QStringList>
#include <map>

namespace server {

struct ChatLoadSettings {
    int players = 1000;
    int roomSize = 20;
    int lineEveryMs = 250;
    int listEvery = 4;  // every n-th turn asks for the room list instead
    int talkMs = 10000;
    int playersPerProcess = 500;  // a multiple of roomSize: rooms stay in one process
    // Fresh connections that log in at the same moment, stormDelayMs after
    // the talk began.
    int stormLogins = 0;
    int stormPerProcess = 250;
    int stormDelayMs = 1000;
    // How long the lines still on their way may take after the talk.
    int drainMs = 20000;
    // Hash threads of the server; 0: its own default.
    int hashThreads = 0;
    QString serverProgram;
    // The program that runs a client process: it is started with
    // "--chat-client" and the arguments that ChatClientMain reads.
    QString clientProgram;
};

// Latencies in a histogram of 1 % wide bins, so that millions of them cross
// a pipe as a few hundred numbers.
struct LatencyHistogram {
    std::map<int, qint64> bins;
    qint64 count = 0;
    qint64 maxUs = 0;
    void Add(qint64 us);
    void Merge(const LatencyHistogram& other);
    // The latency (ms) that the share q (0..1) of the samples stays within,
    // to the bin's upper edge.
    double QuantileMs(double q) const;
    QString Encode() const;
    static LatencyHistogram Decode(const QString& text);
};

struct ChatLoadFigures : Deliveries {
    int players = 0;
    int clientProcesses = 0;
    int loggedIn = 0;
    int inRoom = 0;
    int dropped = 0;  // players' connections closed before the end
    LatencyHistogram latency;        // every line of the talk
    LatencyHistogram stormLatency;   // lines said while the storm's logins were waiting
    qint64 talkMs = 0;
    double serverCpuPercent = 0;     // of one core, during the talk, its hash workers included
    qint64 serverPeakRssKb = 0;      // the server process alone
    int hashWorkers = 0;             // worker processes of the server at the end
    qint64 hashWorkersPeakRssKb = 0;  // theirs together
    int hashThreads = 0;
    // The storm.
    int stormLogins = 0;
    int stormAnswered = 0;
    int stormRefused = 0;
    double stormSlowestMs = 0;
    double stormMedianMs = 0;
    double stormWindowMs = 0;
    QString failure;
    bool Whole() const {
        return failure.isEmpty() && Deliveries::Whole() && dropped == 0 && loggedIn == players &&
               stormAnswered == stormLogins;
    }
};

ChatLoadFigures RunChatLoad(const ChatLoadSettings& settings, const QString& storeDir);

// The body of a client process (argv[1] is "--chat-client").
int ChatClientMain(int argc, char** argv);

// Raises this process's limit of open files to its hard limit (children
// inherit it); gives the new soft limit.
long RaiseOpenFileLimit();

// Milliseconds of one check of a password at the server's real cost (the
// median of a few).
double OneHashMs();
// The time the given number of password checks take on that many hash
// workers of the server program at once, with nothing else asking: what the
// machine's cores and memory allow a storm at the least.
double ChecksOnWorkersMs(const QString& program, int workers, int checks);

}  // namespace server
