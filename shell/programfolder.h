#pragma once
// The folder of the program file, where bmdat.tlm and the help file live.
// QtCore only, so that the rules of every layer (the online client keeps a
// retrieved character there) can find it without the shell's windows.
#include "model/programstate.h"

#include <QString>

namespace mdlMain {
// Tests point it at a folder of their own; empty means the program's own.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
}  // namespace mdlMain

// The shell's rules keep one piece of program-wide state: the folder set
// for tests.
BM_PROGRAM_STATE_RESET(3, "shell rules", ResetShellRulesState)
