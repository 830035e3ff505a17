#pragma once
// How long a test waits for something that is sure to come (a window, a
// reply, a process's end): long enough that only a hang reaches it, however
// busy the machine. A test waits for the event itself; this only ends a wait
// that went wrong, so that the test fails instead of hanging.
constexpr int kHangLimitMs = 120000;
