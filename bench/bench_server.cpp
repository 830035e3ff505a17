// The online server under load.
#include "bench/benchkit.h"
#include "server/loadrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace bench {

// ---- The online server --------------------------------------------------
// The server program runs in its own process, with the real password cost
// and hashing on every core; the clients run here. First 100 fresh
// connections log in at the same moment (the storm); then 300 users log in,
// sit in chat rooms, say lines and ask for lists for five seconds; then they
// do it again while 600 connections that never log in come and go. Every
// line must reach every other member of its room once.
void BenchServerLoad() {
    server::LoadSettings s;
    s.connections = 300;
    s.durationMs = 5000;
    s.stormLogins = 100;
    s.idleConnections = 600;
    s.unauthenticatedPerAddress = s.stormLogins;
    s.serverProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brindlemoor-server"));
    std::printf("Online server under load (server program in its own process, clients in this one, loopback)\n");
    if (!QFile::exists(s.serverProgram)) {
        std::printf("  %s not found (build the brindlemoor-server target)\n\n", qPrintable(s.serverProgram));
        return;
    }
    QTemporaryDir dir;
    const server::LoadFigures f = server::RunLoad(s, dir.path());
    std::printf("  %s\n  %s\n\n", qPrintable(f.Report().replace(QLatin1Char('\n'), QStringLiteral("\n  "))),
                f.Passed() ? "every user served: no line lost or doubled, no user dropped, every idle peer closed"
                           : "FAILED: see the figures above");
}

}  // namespace bench
