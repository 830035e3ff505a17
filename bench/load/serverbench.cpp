// brindlemoor-server-bench: the server's load run with its figures. The
// server runs as the server program beside this one, in its own process.
#include "bench/load/loadrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

// Runs the load against the server program found beside this executable, with a fresh store in a
// temporary directory that is removed once main returns. It prints the report and exits 0 only
// when the run passed. Each option is bounded before use: connections to 2 through 2000, seconds
// to 1 through 120 and turned into milliseconds (the default 5 gives 5000), storm logins to 0
// through 1000 and idle connections to 0 through 5000. The server's places per address for
// connections that have not logged in are set to the storm's size, at least 1, so they match the
// logins that arrive at once.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Load run of the Brindlemoor online server over loopback."));
    parser.addHelpOption();
    const QCommandLineOption connections(QStringLiteral("connections"), QStringLiteral("Simultaneous users."),
                                         QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Seconds of each talk."),
                                     QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption storm(QStringLiteral("storm"), QStringLiteral("Simultaneous logins of the storm."),
                                   QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption idle(QStringLiteral("idle"),
                                  QStringLiteral("Connections that never log in, during the second talk."),
                                  QStringLiteral("n"), QStringLiteral("600"));
    parser.addOptions({connections, seconds, storm, idle});
    parser.process(app);
    server::LoadSettings s;
    s.connections = qBound(2, parser.value(connections).toInt(), 2000);
    s.durationMs = qBound(1, parser.value(seconds).toInt(), 120) * 1000;
    s.stormLogins = qBound(0, parser.value(storm).toInt(), 1000);
    s.idleConnections = qBound(0, parser.value(idle).toInt(), 5000);
    s.unauthenticatedPerAddress = qMax(1, s.stormLogins);
    s.serverProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brindlemoor-server"));
    QTemporaryDir dir;
    const server::LoadFigures f = server::RunLoad(s, dir.path());
    std::printf("%s\n", f.Report().toLocal8Bit().constData());
    return f.Passed() ? 0 : 1;
}
