#pragma once
// The wall clock, injectable so that tests can fix "now".
#include <QDateTime>
#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
    // The same reading as milliseconds since the epoch (UTC). The system
    // clock reads it without the conversion to local time that Now() makes.
    virtual qint64 MSecsSinceEpoch() const { return Now().toMSecsSinceEpoch(); }
    // A high-resolution counter used only to mix into the random seed.
    virtual uint64_t HighResolutionTicks() const = 0;
};

void SetClock(IClock* clock);  // nullptr restores the system clock
IClock& Clock();
