// From the process's start to the licence window on screen: the real program
// launched as a child process, beside a bare window launched the same way.
#include "bench/benchkit.h"
#include "shell/startupreport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {
namespace {

constexpr int kRuns = 7;

long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + static_cast<long long>(ts.tv_nsec);
}

struct Launch {
    double shownMs = -1;  // from just before the launch to the window's first paint
    double ownMs = -1;    // the child's own count from its start (10 ms steps)
};

// Launches the program with the start-up report switched on, in a folder of
// its own with its own runtime and settings folders, and reads its report.
Launch LaunchOnce(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BM_REPORT_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(folder).filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long start = MonotonicNs();
    p.start(program, args);
    Launch out;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return out;
    }
    static const QRegularExpression report(QStringLiteral("shown ([-0-9.]+) ms .*monotonic (\\d+) ns"));
    const auto m = report.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    if (!m.hasMatch()) return out;
    out.shownMs = static_cast<double>(m.captured(2).toLongLong() - start) / 1e6;
    out.ownMs = m.captured(1).toDouble();
    return out;
}

struct Figures {
    double shown = -1, own = -1;
    int failed = 0;
};
Figures Launches(const QString& program, const QStringList& args, const QString& folder) {
    std::vector<double> shown, own;
    Figures f;
    for (int i = 0; i < kRuns; ++i) {
        const Launch l = LaunchOnce(program, args, folder);
        if (l.shownMs < 0) {
            ++f.failed;
            continue;
        }
        shown.push_back(l.shownMs);
        own.push_back(l.ownMs);
    }
    if (!shown.empty()) {
        f.shown = Median(shown);
        f.own = Median(own);
    }
    return f;
}

}  // namespace

int BareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(520, 380);  // the licence window's size
    startupreport::Watch(window, [] { QCoreApplication::quit(); });
    window.show();
    return app.exec();
}

// The real program `brindlemoor` (beside the bench) is copied into a temporary
// folder with a copy of the data file, as a player's installation holds them,
// and started with BM_REPORT_STARTUP set: it reports when the licence window
// was first painted and ends. The time counts from just before the launch
// (fork and exec, loading the libraries, opening the data file with its key
// derivation, building and painting the window). The baseline is a bare
// window of the licence window's size in the bench's own program (the same
// libraries), launched and timed the same way.
void BenchStartup(const QString& file) {
    const QString here = QCoreApplication::applicationDirPath();
    const QString game = QDir(here).filePath(QStringLiteral("brindlemoor"));
    std::printf("Start-up to the licence window (median of %d launches of a child process)\n", kRuns);
    if (!QFile::exists(game)) {
        std::printf("  %s not found (build the brindlemoor target)\n\n", qPrintable(game));
        return;
    }
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("brindlemoor"));
    if (!QFile::copy(game, program) || !QFile::copy(file, dir.filePath(QStringLiteral("bmdat.tlm")))) {
        std::printf("  could not set up %s\n\n", qPrintable(dir.path()));
        return;
    }
    QFile::setPermissions(program, QFile::permissions(game));
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const Figures bare = Launches(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")}, dir.path());
    const Figures licence = Launches(program, {}, dir.path());
    std::printf("  bare window shown    %8.1f ms  (own count %6.1f ms)   baseline\n", bare.shown, bare.own);
    std::printf("  licence window shown %8.1f ms  (own count %6.1f ms)   %5.2f x baseline\n", licence.shown,
                licence.own, bare.shown > 0 ? licence.shown / bare.shown : 0.0);
    if (bare.failed + licence.failed > 0)
        std::printf("  launches without a report: %d bare, %d licence\n", bare.failed, licence.failed);
    std::printf("\n");
}

}  // namespace bench
