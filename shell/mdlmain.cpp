#include "shell/mdlmain.h"

#include <QCoreApplication>

namespace mdlMain {
int Run(int, char**) { return 0; }
bool Main() { return false; }
void Set_Default_Display() {}
QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }
}  // namespace mdlMain
