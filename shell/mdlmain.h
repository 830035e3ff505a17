#pragma once
#include "model/programstate.h"
#include "shell/programfolder.h"

namespace mdlMain {
// The whole program: makes the application object, runs Main and, when the
// licence was accepted, the event loop. Returns the exit status.
int Run(int argc, char** argv);

// Start-up in its fixed order; returns true when a window was left open
// (the licence was accepted and the main menu shows). A data file that
// cannot serve, its content checked included, and a main menu that fails to
// come up after the licence end the program (End_Program) after their box.
bool Main();

// Writes the eleven default display settings.
void Set_Default_Display();

// Releases the data store and the single-instance lock (end of run, tests).
void Shutdown();
}  // namespace mdlMain

// The shell's program-wide state: the main menu, the data store and lock
// Main made, the help window, the About box and the installed windows of
// the main menu's entry.
BM_PROGRAM_STATE_RESET(3, "shell", ResetShellState)
