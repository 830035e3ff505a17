// The game clock's tick in a fight, without a window and inside the real
// adventure window, offscreen and on an X display.
#include "bench/benchkit.h"
#include "adventure/adventurecore.h"
#include "adventure/frmstart.h"
#include "model/exit.h"
#include "model/globals.h"
#include "datastore/bmdb.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace bench {
namespace {

// The goal of one tick, window included: a player must not feel it.
constexpr double kTickGoalMs = 1.0;
// The goal of a fighting tick in the window on X, its paints included.
constexpr double kXTickGoalMs = 2.0;
constexpr int kMonsters = 20;
// The target's hit points: few enough that its health bar moves as in a real
// fight. They fall from tick to tick and are put back when a fifth is left.
constexpr Int32 kTargetHitpoints = 1500;
// Ticks run before the timing starts, so that the log is full and every
// timed tick pays for the cut as a long fight does.
constexpr int kWarmUp = 60;

// CPU time of the whole process, in milliseconds.
double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Spread {
    double median = 0, p99 = 0;
};
Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const size_t p = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1;
    return {v[v.size() / 2], v[std::min(p, v.size() - 1)]};
}

// Counts the paints of a widget (the log's viewport), to show that the
// repaint after a tick really happens under the offscreen platform.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Fight {
    AdventureCore core;
    std::shared_ptr<clsPlayer> hero = std::make_shared<clsPlayer>();
    std::shared_ptr<clsMonster> target;
    frmStart* window = nullptr;
};

// The character in the village of a two-room map with 20 monsters that hate
// it (or none), fighting the first of them; with a window, the real
// adventure window shows it all.
void SetUp(Fight& f, bool monsters, bool window) {
    f.hero->SetPlayerNum(1);
    f.hero->SetPlayerName(QStringLiteral("Bench"));
    f.hero->SetLevel(20);
    f.hero->SetStren(30);
    f.hero->SetCon(30);
    f.hero->SetDex(30);
    f.hero->SetIntel(30);
    f.hero->SetWeaponDamage(20);
    f.hero->Refresh_Stats();
    f.hero->SetHitpoints(f.hero->AdjHPMax());
    CurrentPlayer() = f.hero;
    f.core.Reset_Controls();
    f.core.BuildMap = [&f, monsters](Int32) {
        MapRooms.assign(2, nullptr);
        for (int i = 0; i < 2; ++i) {
            MapRooms[static_cast<size_t>(i)] = std::make_shared<clsRoom>();
            MapRooms[static_cast<size_t>(i)]->SetRoomNum(i);
        }
        RoomCount = 1;
        MapRooms[0]->Exits()->Add(QStringLiteral("Enter"), MapRooms[1]);
        CurrentPlayer()->SetRoom(MapRooms[0]);
        for (int i = 0; monsters && i < kMonsters; ++i) {
            auto m = std::make_shared<clsMonster>();
            m->SetMonsterName(QStringLiteral("Goblin %1").arg(i + 1));
            m->SetLevel(10);
            m->SetAC(50);
            m->SetAttack(40);
            m->SetDamage(6);
            m->SetAttack_Speed(1);
            const Int32 hp = i == 0 ? kTargetHitpoints : 1000000000;
            m->SetHitPointsMax(hp);
            m->SetHitpoints(hp);
            MapRooms[1]->Monster_Add(m);
            m->SetRoom(MapRooms[1]);
            if (i == 0) f.target = m;
        }
    };
    CurrentDungeon = 2;
    if (window) {
        f.window = new frmStart(f.core);
        f.window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    f.core.Form_Load();
    for (const auto& m : MapRooms[1]->Monster_Get_All()) m->Add_HateList(f.hero);
    if (f.target) f.hero->SetMonster(f.target);
    if (f.window) {
        f.window->show();
        // The bench drives the clock itself; the window's own timer would add
        // ticks inside the repaint's timing.
        f.core.Controls().SetEnabled(QStringLiteral("Timer"), false);
        // On X the window is painted once it is mapped: wait for it.
        QElapsedTimer waited;
        waited.start();
        while (f.window->windowHandle() && !f.window->windowHandle()->isExposed() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    }
}

void TearDown(Fight& f) {
    f.core.Form_Unload();
    delete f.window;
    f.window = nullptr;
}

struct TickFigures {
    Spread tickCpu, tickWall, repaintCpu, bothCpu;
    double lines = 0, paints = 0, barPaints = 0;
};

// Runs warm-up and timed ticks; the hit points are put back between ticks,
// out of the timing, so that the same fight runs every time. With settleMs,
// the repaint's figure also holds what the event loop does in that time
// after the tick (on X the display's answers to the paints come back then).
TickFigures RunTicks(Fight& f, int runs, int settleMs = 0) {
    size_t lines = 0;
    // Every line the core writes, counted once where it leaves the core
    // (beside the window's own listener, which puts it in the box).
    const AdventureCore::LogListener shown = f.core.Log_Listener();
    f.core.SetLogListener({[&lines, shown](const LogLine& l) {
                               ++lines;
                               if (shown.appended) shown.appended(l);
                           },
                           shown.cut});
    PaintCounter counter, barCounter;
    QTextEdit* log = f.window ? f.window->findChild<QTextEdit*>(QStringLiteral("txtDisplay")) : nullptr;
    if (log) {
        log->viewport()->installEventFilter(&counter);
        log->verticalScrollBar()->installEventFilter(&barCounter);
    }

    std::vector<double> cpu, wall, repaint, both;
    for (int i = 0; i < kWarmUp + runs; ++i) {
        f.hero->SetHitpoints(f.hero->AdjHPMax());
        if (f.target && f.target->Hitpoints() < kTargetHitpoints / 5) f.target->SetHitpoints(kTargetHitpoints);
        if (i == kWarmUp) {
            lines = 0;
            counter.paints = 0;
            barCounter.paints = 0;
        }
        QElapsedTimer t;
        t.start();
        const double c0 = CpuMs();
        f.core.Timer_Timer();
        const double c1 = CpuMs();
        const double w = static_cast<double>(t.nsecsElapsed()) / 1e6;
        double r = 0;
        if (f.window) {
            QCoreApplication::processEvents();
            if (settleMs > 0) {
                QEventLoop loop;
                QTimer::singleShot(settleMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
                loop.exec();
            }
            r = CpuMs() - c1;
        }
        if (i < kWarmUp) continue;
        cpu.push_back(c1 - c0);
        wall.push_back(w);
        repaint.push_back(r);
        both.push_back(c1 - c0 + r);
    }
    if (log) {
        log->viewport()->removeEventFilter(&counter);
        log->verticalScrollBar()->removeEventFilter(&barCounter);
    }
    f.core.SetLogListener(shown);
    TickFigures out;
    out.tickCpu = SpreadOf(cpu);
    out.tickWall = SpreadOf(wall);
    out.repaintCpu = SpreadOf(repaint);
    out.bothCpu = SpreadOf(both);
    out.lines = static_cast<double>(lines) / runs;
    out.paints = static_cast<double>(counter.paints) / runs;
    out.barPaints = static_cast<double>(barCounter.paints) / runs;
    return out;
}

void PrintTick(const char* title, const TickFigures& k, bool window, double goal = kTickGoalMs) {
    std::printf("  %s\n", title);
    std::printf("    tick CPU       median %7.3f ms  p99 %7.3f ms   %6.2f x goal (median)  %6.2f x goal (p99)\n",
                k.tickCpu.median, k.tickCpu.p99, k.tickCpu.median / kTickGoalMs, k.tickCpu.p99 / kTickGoalMs);
    std::printf("    tick wall      median %7.3f ms  p99 %7.3f ms\n", k.tickWall.median, k.tickWall.p99);
    if (window) {
        std::printf("    repaint CPU    median %7.3f ms  p99 %7.3f ms   (%.2f log, %.2f scroll bar paints a tick)\n",
                    k.repaintCpu.median, k.repaintCpu.p99, k.paints, k.barPaints);
        // Each tick with its own repaint, not the sum of the two medians.
        std::printf("    tick + repaint median %7.3f ms  p99 %7.3f ms   %6.2f x goal of %.1f ms (median)  "
                    "%6.2f x (p99)\n",
                    k.bothCpu.median, k.bothCpu.p99, k.bothCpu.median / goal, goal, k.bothCpu.p99 / goal);
    }
    std::printf("    log lines a tick %5.1f\n", k.lines);
}

TickFigures Measure(bool monsters, bool window, int runs, int settleMs = 0) {
    Fight f;
    SetUp(f, monsters, window);
    const TickFigures out = RunTicks(f, runs, settleMs);
    TearDown(f);
    CurrentPlayer() = std::make_shared<clsPlayer>();
    MapRooms.clear();
    RoomCount = 0;
    return out;
}

// On X the paints go to the display, which answers later: the events of
// this long after each tick count with its repaint.
constexpr int kSettleMs = 20;
constexpr int kXRuns = 501;

// The window on X is measured in a child process of its own, on the display
// there is or, without one, on a virtual one (xvfb-run): the toolkit's
// platform is chosen once per process, and this one runs offscreen.
void TicksOnX(int runs) {
    QStringList args{QCoreApplication::applicationFilePath(), QStringLiteral("--ticks-on-x"), QString::number(runs)};
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty()) {
            std::printf("  in the adventure window on X: no display and no xvfb-run, not measured\n");
            return;
        }
        // A screen that holds the whole window, as a player's does.
        args = QStringList{xvfb, QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24")} +
               args;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    std::fflush(stdout);
    child.start(args.takeFirst(), args);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        std::printf("  in the adventure window on X: the measuring process failed (%s)\n",
                    qPrintable(child.errorString()));
        return;
    }
    std::fputs(child.readAllStandardOutput().constData(), stdout);
}

}  // namespace

// `bmbench --ticks-on-x N`: the fight and the idle tick in the adventure
// window on the X display the process was started on.
int TicksOnXChild(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2001;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bmbench --ticks-on-x: platform %s, not xcb\n",
                     qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    const TickFigures fight = Measure(true, true, runs, kSettleMs);
    const TickFigures idle = Measure(false, true, runs, kSettleMs);
    std::printf("  (on X the repaint's figure holds the %d ms of events after each tick)\n", kSettleMs);
    PrintTick("20 monsters fighting, in the adventure window on X", fight, true, kXTickGoalMs);
    PrintTick("empty room, in the adventure window on X", idle, true, kXTickGoalMs);
    std::printf("  goal: a fighting tick in the window on X within %.1f ms CPU, its paints included: %.3f ms "
                "(median), %s\n",
                kXTickGoalMs, fight.bothCpu.median,
                fight.bothCpu.median <= kXTickGoalMs ? "within the goal" : "OVER THE GOAL");
    std::fflush(stdout);
    return 0;
}

// One tick of the adventure's clock with 20 monsters in the room fighting the
// character (which fights one of them): in the core alone, and in the real
// adventure window with the repaint the tick causes (the events processed
// after it), offscreen and on X; beside them a tick in an empty room. CPU
// time of the process per tick, median and 99th percentile, each against
// the goal of 1 ms, the window on X against its own of 2 ms. With
// BM_BENCH_TICK_ONLY set the bench runs the clock alone: =fight, =window,
// =empty or =x for one kind of tick (=x: both in the window on X; for
// callgrind, toggle on AdventureCore::Timer_Timer), any other value for
// all; BM_BENCH_TICKS=N times N ticks instead of `runs`.
void BenchClockTick(int runs) {
    if (qEnvironmentVariableIntValue("BM_BENCH_TICKS") > 0) runs = qEnvironmentVariableIntValue("BM_BENCH_TICKS");
    clsBMDB* db = GameDB;
    GameDB = nullptr;  // no saves inside the bench
    const QString only = qEnvironmentVariable("BM_BENCH_TICK_ONLY");
    const auto wanted = [&only](const char* kind) {
        for (const char* k : {"fight", "window", "empty", "x"})
            if (only == QLatin1String(k)) return only == QLatin1String(kind);
        return true;
    };
    TickFigures fight, inWindow, empty;
    if (wanted("fight")) fight = Measure(true, false, runs);
    if (wanted("window")) inWindow = Measure(true, true, runs);
    if (wanted("empty")) empty = Measure(false, false, runs);
    GameDB = db;

    std::printf("Game clock tick (%d ticks after %d with a full log; goal %.1f ms CPU a tick, %.1f ms fighting in\n"
                "the window on X)\n",
                runs, kWarmUp, kTickGoalMs, kXTickGoalMs);
    if (wanted("fight")) PrintTick("20 monsters fighting, no window", fight, false);
    if (wanted("window")) PrintTick("20 monsters fighting, in the adventure window (offscreen)", inWindow, true);
    if (wanted("empty")) PrintTick("empty room, no window", empty, false);
    if (wanted("fight") && wanted("window") && fight.tickCpu.median > 0)
        std::printf("  window / no window (tick CPU median) %6.1f x\n", inWindow.tickCpu.median / fight.tickCpu.median);
    if (wanted("fight") && wanted("empty") && empty.tickCpu.median > 0)
        std::printf("  fight / empty room (tick CPU median) %6.1f x\n", fight.tickCpu.median / empty.tickCpu.median);
    if (wanted("x")) {
        GameDB = nullptr;
        // Each tick there waits for the display's answers: fewer of them.
        TicksOnX(qEnvironmentVariableIntValue("BM_BENCH_TICKS") > 0 ? runs : std::min(runs, kXRuns));
        GameDB = db;
    }
    std::printf("\n");
}

}  // namespace bench
