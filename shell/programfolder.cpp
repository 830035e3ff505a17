/*
 * Returns the folder set for tests, or the running executable's directory while that folder is
 * empty.
 */
#include "shell/programfolder.h"

#include <QCoreApplication>

namespace mdlMain {
namespace {
QString g_folder;
}  // namespace

QString ProgramFolder() { return g_folder.isEmpty() ? QCoreApplication::applicationDirPath() : g_folder; }
void SetProgramFolder(const QString& folder) { g_folder = folder; }
}  // namespace mdlMain

void ResetShellRulesState() { mdlMain::SetProgramFolder(QString()); }
