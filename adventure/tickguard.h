#pragma once
// Keeps the game clock from running a tick inside another one. A tick can
// open a message box (a failed save inside the data store, a script's
// question); the clock's timer keeps firing while the box waits, and a tick
// started from inside the box would run on half-changed state. A tick holds
// a Scope for as long as it runs, boxes and windows it opened included; a
// tick that arrives meanwhile is dropped, not queued.
#include <cstdint>

class TickGuard {
public:
    class Scope {
    public:
        explicit Scope(TickGuard& guard) : guard_(guard), entered_(!guard.busy_) {
            if (entered_)
                guard_.busy_ = true;
            else
                ++guard_.refused_;
        }
        ~Scope() {
            if (entered_) guard_.busy_ = false;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // False when another tick was still running: do nothing then.
        bool Entered() const { return entered_; }

    private:
        TickGuard& guard_;
        bool entered_;
    };

    bool Busy() const { return busy_; }
    // How many ticks were dropped because one was running.
    int64_t Refused() const { return refused_; }

private:
    bool busy_ = false;
    int64_t refused_ = 0;
};
