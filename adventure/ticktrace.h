#pragma once
// A trace of the game clock as the player feels it, for looking into pauses:
// with BM_TRACE_TICK set in the environment, every tick of the adventure
// window's clock prints one line on standard error,
//
//   tick 41: handler 0.62 ms, 22 lines, log 9874 characters; event loop held 2.9 ms (longest other hold 0.4 ms)
//
// where "held" is how long the event loop could not run anything else from
// the tick's start to the moment it was free again (the tick, the log's
// layout and the repaint it caused), measured by a probe timer every 1 ms.
// Unset (as for every player), nothing is made and nothing changes.
#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTimer;

class TickTrace : public QObject {
public:
    static bool Wanted();
    // `lines` tells how many log lines the window has shown so far, `held`
    // how many characters the log holds.
    TickTrace(QObject* parent, std::function<long long()> lines, std::function<int()> held);
    // Runs one tick and notes it.
    void Run(const std::function<void()>& tick);

private:
    void Probe();

    QTimer* probe_ = nullptr;
    QElapsedTimer clock_;
    std::function<long long()> lines_;
    std::function<int()> held_;
    qint64 lastProbeNs_ = 0;
    qint64 tickStartNs_ = -1;  // set from a tick's start to the next probe
    double handlerMs_ = 0;
    double longestOtherMs_ = 0;
    long long linesBefore_ = 0;
    long long ticks_ = 0;
};
