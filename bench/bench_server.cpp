// The online server under load.
#include "bench/benchkit.h"
#include "bench/load/chatload.h"
#include "bench/load/loadrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace bench {

namespace {
QString Verdict(bool met) { return met ? QStringLiteral("goal met") : QStringLiteral("GOAL MISSED"); }
}  // namespace

// ---- Chatting players -----------------------------------------------------
// The server program in its own process, the players in client processes of
// 500 connections each, every process on its own loopback source address.
// Rooms of 20, a line every 250 ms per player, the room list instead of
// every fourth line; 1,000, 2,000 and 5,000 players, then 500 fresh logins
// at once while 1,000 talk. Goals: every line delivered, p99 within 1 s; in
// the storm the talk's p99 within 1 s and the slowest login within 1.5x of
// logins x one hash / hash threads, one hash being a warm worker's check alone.
// BM_BENCH_SERVER_PLAYERS (e.g. "1000,5000", "0" for none) picks the sizes,
// BM_BENCH_SERVER_STORM=0 leaves the storm out, BM_BENCH_SERVER_TALK_MS sets
// the length of each talk, BM_BENCH_SERVER_PROGRAM measures another server
// program.
void BenchServerChat() {
    const long files = server::RaiseOpenFileLimit();
    QString program = qEnvironmentVariable("BM_BENCH_SERVER_PROGRAM");
    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brindlemoor-server"));
    std::printf("Online server, chatting players (server %s in its own process; clients in processes of 500 "
                "connections, each on its own loopback address; open-file limit %ld)\n",
                qPrintable(program), files);
    if (!QFile::exists(program)) {
        std::printf("  %s not found (build the brindlemoor-server target)\n\n", qPrintable(program));
        return;
    }
    std::vector<int> sizes = {1000, 2000, 5000};
    if (qEnvironmentVariableIsSet("BM_BENCH_SERVER_PLAYERS")) {
        sizes.clear();
        for (const QString& n : qEnvironmentVariable("BM_BENCH_SERVER_PLAYERS").split(QLatin1Char(',')))
            if (n.toInt() > 0) sizes.push_back(n.toInt());
    }
    const int talkMs = qEnvironmentVariableIntValue("BM_BENCH_SERVER_TALK_MS") > 0
                           ? qEnvironmentVariableIntValue("BM_BENCH_SERVER_TALK_MS")
                           : 10000;
    server::ChatLoadSettings base;
    base.talkMs = talkMs;
    base.serverProgram = program;
    base.clientProgram = QCoreApplication::applicationFilePath();
    auto talkLine = [](const server::ChatLoadFigures& f, const server::LatencyHistogram& h) {
        return QStringLiteral("line latency p50 %1 ms, p99 %2 ms, max %3 ms")
            .arg(h.QuantileMs(0.5), 0, 'f', 1)
            .arg(h.QuantileMs(0.99), 0, 'f', 1)
            .arg(static_cast<double>(h.maxUs) / 1000.0, 0, 'f', 1) +
               QStringLiteral("; lost %1 of %2 deliveries, %3 doubled, %4 of %5 players dropped")
                   .arg(f.lost)
                   .arg(f.deliveriesExpected)
                   .arg(f.duplicates)
                   .arg(f.dropped)
                   .arg(f.players);
    };
    auto memory = [](const server::ChatLoadFigures& f) {
        QString m = QStringLiteral("peak memory %1 MB").arg(static_cast<double>(f.serverPeakRssKb) / 1024.0, 0, 'f', 1);
        if (f.hashWorkers > 0)
            m += QStringLiteral(" (its %1 hash workers %2 MB together)")
                     .arg(f.hashWorkers)
                     .arg(static_cast<double>(f.hashWorkersPeakRssKb) / 1024.0, 0, 'f', 1);
        return m;
    };
    for (const int players : sizes) {
        server::ChatLoadSettings s = base;
        s.players = players;
        QTemporaryDir dir;
        const server::ChatLoadFigures f = server::RunChatLoad(s, dir.path());
        if (!f.failure.isEmpty()) {
            std::printf("  %d players: FAILED: %s\n", players, qPrintable(f.failure));
            continue;
        }
        const bool met = f.lost == 0 && f.duplicates == 0 && f.dropped == 0 && f.latency.QuantileMs(0.99) <= 1000.0;
        std::printf("  %5d players (%d client processes, %lld lines, %lld room lists of %lld answered, %.0f s): %s\n"
                    "         server CPU %.0f %% of one core (hash workers included), %s; goal 0 lost, p99 <= 1000 ms: "
                    "%s\n",
                    players, f.clientProcesses, static_cast<long long>(f.linesSent),
                    static_cast<long long>(f.listReplies), static_cast<long long>(f.listRequests),
                    static_cast<double>(f.talkMs) / 1000.0, qPrintable(talkLine(f, f.latency)), f.serverCpuPercent,
                    qPrintable(memory(f)), qPrintable(Verdict(met)));
    }
    if (qEnvironmentVariable("BM_BENCH_SERVER_STORM") != QLatin1String("0")) {
        server::ChatLoadSettings s = base;
        s.players = 1000;
        s.stormLogins = 500;
        QTemporaryDir dir;
        const double libraryMs = server::OneHashMs();
        const server::ChatLoadFigures f = server::RunChatLoad(s, dir.path());
        if (!f.failure.isEmpty()) {
            std::printf("  storm: FAILED: %s\n\n", qPrintable(f.failure));
            return;
        }
        // How this machine's cores share its memory: a check's time with 1,
        // 2, 4 ... workers checking at once (60 checks each).
        QString scaling;
        double hashMs = 0;
        for (int w = 1; w <= f.hashThreads; w = w < f.hashThreads && w * 2 > f.hashThreads ? f.hashThreads : w * 2) {
            const double ms = server::ChecksOnWorkersMs(program, w, 60 * w) / 60.0;
            if (w == 1) hashMs = ms;
            scaling += QStringLiteral("%1%2 at once %3 ms")
                           .arg(scaling.isEmpty() ? QString() : QStringLiteral(", "))
                           .arg(w)
                           .arg(ms, 0, 'f', 1);
            if (w == f.hashThreads) break;
        }
        // One hash is the fastest check there is on this machine: a warm
        // worker's, in its kept memory, with no other check at once.
        const double bound = f.hashThreads > 0 ? s.stormLogins * hashMs / f.hashThreads : 0;
        const double ratio = bound > 0 ? f.stormSlowestMs / bound : 0;
        // The same checks on as many workers with nothing else running: the
        // cores share one memory, so hashes at once each take longer than
        // one alone, and no server can do better than this.
        const double alone = server::ChecksOnWorkersMs(program, f.hashThreads, s.stormLogins);
        const double aloneRatio = alone > 0 ? f.stormSlowestMs / alone : 0;
        const bool talkMet = f.lost == 0 && f.dropped == 0 && f.stormLatency.QuantileMs(0.99) <= 1000.0;
        std::printf("  storm: %d logins at once while %d talk: %d answered (%d refused); median %.0f ms, slowest "
                    "%.0f ms against %d x %.1f ms (one check, a warm worker alone) / %d hash threads = %.0f ms: "
                    "%.2fx; goal <= 1.5x: %s\n"
                    "         the same %d checks on %d hash workers with nothing else running: %.0f ms (%.1f ms a "
                    "check with %d at once); the storm's slowest against it: %.2fx\n"
                    "         a check's time with workers checking at once: %s; by the password library in fresh "
                    "memory: %.1f ms\n"
                    "         talk while the logins waited (%.1f s): %s\n"
                    "         talk in all: %s\n"
                    "         server CPU %.0f %% of one core (hash workers included), %s; goal 0 lost, p99 <= 1000 "
                    "ms: %s\n\n",
                    s.stormLogins, s.players, f.stormAnswered, f.stormRefused, f.stormMedianMs, f.stormSlowestMs,
                    s.stormLogins, hashMs, f.hashThreads, bound, ratio,
                    qPrintable(Verdict(f.stormAnswered == s.stormLogins && ratio > 0 && ratio <= 1.5)),
                    s.stormLogins, f.hashThreads, alone, alone > 0 ? alone * f.hashThreads / s.stormLogins : 0.0,
                    f.hashThreads, aloneRatio, qPrintable(scaling), libraryMs,
                    f.stormWindowMs / 1000.0, qPrintable(talkLine(f, f.stormLatency)),
                    qPrintable(talkLine(f, f.latency)), f.serverCpuPercent, qPrintable(memory(f)),
                    qPrintable(Verdict(talkMet)));
    } else {
        std::printf("\n");
    }
}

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
