#include "adventure/ticktrace.h"

#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kProbeMs = 1;
// A probe later than this after the one before found the loop busy.
constexpr qint64 kLateNs = 1500000;
}

bool TickTrace::Wanted() { return qEnvironmentVariableIsSet("BM_TRACE_TICK"); }

TickTrace::TickTrace(QObject* parent, std::function<long long()> lines, std::function<int()> held)
    : QObject(parent), lines_(std::move(lines)), held_(std::move(held)) {
    clock_.start();
    probe_ = new QTimer(this);
    probe_->setTimerType(Qt::PreciseTimer);
    probe_->setInterval(kProbeMs);
    connect(probe_, &QTimer::timeout, this, [this] { Probe(); });
    probe_->start();
    lastProbeNs_ = clock_.nsecsElapsed();
}

void TickTrace::Run(const std::function<void()>& tick) {
    linesBefore_ = lines_();
    tickStartNs_ = clock_.nsecsElapsed();
    tick();
    handlerMs_ = static_cast<double>(clock_.nsecsElapsed() - tickStartNs_) / 1e6;
    ++ticks_;
}

void TickTrace::Probe() {
    const qint64 now = clock_.nsecsElapsed();
    const qint64 gap = now - lastProbeNs_;
    if (tickStartNs_ >= 0) {
        // The loop counts as held from the tick's start until the first probe
        // that comes on time again (the log's layout and the repaint run
        // after the handler, between probes).
        if (lastProbeNs_ < tickStartNs_ || gap > kLateNs) {
            lastProbeNs_ = now;
            return;
        }
        const double held = static_cast<double>(lastProbeNs_ - tickStartNs_) / 1e6;
        std::fprintf(stderr,
                     "tick %lld: handler %.2f ms, %lld lines, log %d characters; event loop held %.1f ms (longest other "
                     "hold %.1f ms)\n",
                     ticks_, handlerMs_, lines_() - linesBefore_, held_(), std::max(held, handlerMs_), longestOtherMs_);
        tickStartNs_ = -1;
        longestOtherMs_ = 0;
    } else if (gap > kLateNs) {
        longestOtherMs_ = std::max(longestOtherMs_, static_cast<double>(gap) / 1e6 - kProbeMs);
    }
    lastProbeNs_ = now;
}
