/*
 * Hands one-shot callbacks to Qt's timers, or queues them by (moment, start order) for
 * SteppedTimers::Advance to run, the clock set to each one's moment first.
 */
#include "server/timersource.h"

#include <QTimer>

namespace server {

void SystemTimers::After(int ms, QObject* owner, std::function<void()> fn) {
    QTimer::singleShot(ms, owner, std::move(fn));
}

void SteppedTimers::After(int ms, QObject* owner, std::function<void()> fn) {
    due_.emplace(std::make_pair(now_ + qMax(0, ms), started_++), Entry{owner, std::move(fn)});
}

void SteppedTimers::Advance(qint64 ms) {
    const qint64 until = now_ + qMax<qint64>(0, ms);
    while (!due_.empty() && due_.begin()->first.first <= until) {
        auto first = due_.begin();
        now_ = first->first.first;
        Entry e = std::move(first->second);
        due_.erase(first);
        // A gone owner's entry is erased unrun.
        if (e.owner) e.fn();
    }
    now_ = until;
}

}  // namespace server
