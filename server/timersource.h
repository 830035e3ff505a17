#pragma once
// Where the server's login deadlines (and the grace of a closing connection)
// get their time, and its dates their moment: the system's timers and clock
// in service, or a clock that the caller moves by hand, so that what a
// deadline closes or an age allows follows the caller's steps and never how
// busy the machine is.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <utility>

namespace server {

class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Calls fn once, on owner's thread, ms from now; never once owner is gone.
    virtual void After(int ms, QObject* owner, std::function<void()> fn) = 0;
    // The date and time now, in UTC.
    virtual QDateTime Utc() const = 0;
};

class SystemTimers : public TimerSource {
public:
    void After(int ms, QObject* owner, std::function<void()> fn) override;
    QDateTime Utc() const override { return QDateTime::currentDateTimeUtc(); }
};

// Time stands still until Advance moves it; what falls due then runs in the
// order of its moment, the earlier started first among equals. Its dates
// start at `start`.
class SteppedTimers : public TimerSource {
public:
    explicit SteppedTimers(QDateTime start = QDateTime(QDate(2026, 1, 31), QTime(18, 5), Qt::UTC))
        : start_(std::move(start)) {}
    void After(int ms, QObject* owner, std::function<void()> fn) override;
    QDateTime Utc() const override { return start_.addMSecs(now_); }
    // Moves the clock on by ms, running everything that falls due on the way,
    // also what those calls start within the same span.
    void Advance(qint64 ms);
    qint64 Now() const { return now_; }
    int Waiting() const { return static_cast<int>(due_.size()); }

private:
    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> fn;
    };
    QDateTime start_;
    qint64 now_ = 0;
    quint64 started_ = 0;
    std::map<std::pair<qint64, quint64>, Entry> due_;  // (moment, order started)
};

}  // namespace server
