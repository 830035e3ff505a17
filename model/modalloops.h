#pragma once
// Modal loops. A box or dialog that waits for its answer runs a loop of the
// window system inside the handler that opened it. The clock, the sockets
// and the other windows go on under it, and what they do may end the
// adventure or close the window the handler belongs to: nothing that handler
// stands on may be freed before its loop has returned. The dialog runner
// (shell/modalrun.h) counts the loops it runs here; what would free such an
// object while one runs hands the freeing to AfterLoops instead.
#include <functional>

namespace modal {

// Counts one running modal loop for as long as it lives.
class Loop {
public:
    Loop();
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
};

// The modal loops running now, nested ones each counted.
int Running();

// Runs `release` at once when no modal loop runs. Otherwise it runs once the
// outermost loop has returned and the handler that opened it has gone back
// to the event loop it was called from (a loop that handler opens afterwards
// does not run it). An exception from `release` is dropped: there is nobody
// left to tell.
void AfterLoops(std::function<void()> release);

// Runs at once what still waits, when no modal loop runs (the program-wide
// reset between tests, which leaves nothing for the next one).
void ReleaseWaiting();

}  // namespace modal
