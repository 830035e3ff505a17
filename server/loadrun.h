#pragma once
// A bounded load run over loopback: many simultaneous connections log in,
// sit in chat rooms, say lines and ask for lists for a fixed time, and every
// line is checked to reach every other member of its room exactly once.
// The server under load runs in the same process, on its own store.
#include "server/passwords.h"

#include <QString>
#include <utility>

namespace server {

struct LoadSettings {
    int connections = 300;
    int durationMs = 3000;
    int roomSize = 20;
    int lineEveryMs = 250;  // per connection
    int listEvery = 4;      // every n-th tick asks for a list instead
    HashCost hashCost = DefaultHashCost();
    int hashThreads = 4;
};

struct LoadFigures {
    int connections = 0;
    int loggedIn = 0;
    int dropped = 0;     // connections closed before the end
    qint64 linesSent = 0;
    qint64 deliveriesExpected = 0;
    qint64 deliveriesReceived = 0;
    qint64 duplicates = 0;
    qint64 lost = 0;
    qint64 listRequests = 0;
    qint64 listReplies = 0;
    qint64 elapsedMs = 0;
    qint64 talkMs = 0;  // the fixed time of lines and lists
    std::pair<double, double> listLatencyMs{0, 0};  // median, 99th percentile
    std::pair<double, double> lineLatencyMs{0, 0};
    qint64 peakRssKb = 0;
    QString failure;  // why the run could not be made, empty when it was
    bool Passed() const { return failure.isEmpty() && lost == 0 && duplicates == 0 && dropped == 0 &&
                                 loggedIn == connections && listReplies == listRequests; }
    QString Report() const;
};

// Runs the load against a fresh server with its store in storeDir.
LoadFigures RunLoad(const LoadSettings& settings, const QString& storeDir);

}  // namespace server
