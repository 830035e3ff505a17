/*
 * With a handler installed, End_Program calls it and then throws ProgramEnded; otherwise it
 * flushes all output and exits at once.
 */
#include "model/program.h"

#include <cstdio>
#include <cstdlib>

namespace {
EndProgramHandler g_handler;
}

void SetEndProgramHandler(EndProgramHandler handler) { g_handler = std::move(handler); }

void End_Program(int exitCode) {
    if (g_handler) {
        g_handler(exitCode);
        throw ProgramEnded{exitCode};
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
