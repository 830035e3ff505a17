#pragma once
// Ending the program at once (the data file failed to open, "I Disagree").
// Tests install a handler that records the request instead.
#include <functional>

using EndProgramHandler = std::function<void(int exitCode)>;
void SetEndProgramHandler(EndProgramHandler handler);  // empty restores the default
[[noreturn]] void End_Program(int exitCode);

// Thrown by End_Program when the installed handler returns, so that nothing
// after the end request runs.
struct ProgramEnded {
    int exitCode;
};
