// brindlemoor-server-bench: the server's load run with its figures.
#include "server/loadrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Load run of the Brindlemoor online server over loopback."));
    parser.addHelpOption();
    const QCommandLineOption connections(QStringLiteral("connections"), QStringLiteral("Simultaneous connections."),
                                         QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Seconds of chat and lists."),
                                     QStringLiteral("s"), QStringLiteral("5"));
    parser.addOptions({connections, seconds});
    parser.process(app);
    server::LoadSettings s;
    // Each value is clamped. A count that does not parse reads as 0 and becomes 2 connections, and
    // "500" seconds becomes 120, so durationMs is 120000.
    s.connections = qBound(2, parser.value(connections).toInt(), 2000);
    s.durationMs = qBound(1, parser.value(seconds).toInt(), 120) * 1000;
    // The run's files go in a temporary directory that is removed when main returns.
    QTemporaryDir dir;
    const server::LoadFigures f = server::RunLoad(s, dir.path());
    std::printf("%s\n", f.Report().toLocal8Bit().constData());
    // Exit status 1 when the figures did not pass.
    return f.Passed() ? 0 : 1;
}
