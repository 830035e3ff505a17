#pragma once
// A measure of start-up for the bench: with BM_REPORT_STARTUP set in the
// environment, the program prints one line on standard output once the
// licence window has been painted for the first time, saying how long after
// the process's start that was, and ends there. Unset (as for every player)
// nothing changes.
//
//   startup: licence window shown 212.4 ms after the process started (monotonic 81234567890 ns)
//
// The milliseconds come from the kernel's start time of the process (10 ms
// steps); the monotonic clock's reading lets a parent that noted the same
// clock when it launched the program take the exact difference.
#include <functional>

class QWidget;

namespace startupreport {

// BM_REPORT_STARTUP is set.
bool Wanted();
// After the window's first paint has reached the screen: prints the line and
// runs `then` (the caller's way of ending).
void Watch(QWidget& window, std::function<void()> then);
// Milliseconds since this process started; negative when unknown.
double MsSinceProcessStart();

}  // namespace startupreport
