// The game clock's tick in a fight, without a window and inside the real
// adventure window.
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
#include <QScrollBar>
#include <QTextEdit>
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
constexpr int kMonsters = 20;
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
            m->SetHitPointsMax(1000000000);
            m->SetHitpoints(1000000000);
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
// out of the timing, so that the same fight runs every time.
TickFigures RunTicks(Fight& f, int runs) {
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
        if (f.target) f.target->SetHitpoints(1000000000);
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

void PrintTick(const char* title, const TickFigures& k, bool window) {
    std::printf("  %s\n", title);
    std::printf("    tick CPU       median %7.3f ms  p99 %7.3f ms   %6.2f x goal (median)  %6.2f x goal (p99)\n",
                k.tickCpu.median, k.tickCpu.p99, k.tickCpu.median / kTickGoalMs, k.tickCpu.p99 / kTickGoalMs);
    std::printf("    tick wall      median %7.3f ms  p99 %7.3f ms\n", k.tickWall.median, k.tickWall.p99);
    if (window) {
        std::printf("    repaint CPU    median %7.3f ms  p99 %7.3f ms   (%.2f log, %.2f scroll bar paints a tick)\n",
                    k.repaintCpu.median, k.repaintCpu.p99, k.paints, k.barPaints);
        // Each tick with its own repaint, not the sum of the two medians.
        std::printf("    tick + repaint median %7.3f ms  p99 %7.3f ms   %6.2f x goal (median)  %6.2f x goal (p99)\n",
                    k.bothCpu.median, k.bothCpu.p99, k.bothCpu.median / kTickGoalMs, k.bothCpu.p99 / kTickGoalMs);
    }
    std::printf("    log lines a tick %5.1f\n", k.lines);
}

}  // namespace

// One tick of the adventure's clock with 20 monsters in the room fighting the
// character (which fights one of them): in the core alone, and in the real
// adventure window (offscreen) with the repaint the tick causes (the events
// processed after it); beside them a tick in an empty room. CPU time of the
// process per tick, median and 99th percentile, each against the goal of
// 1 ms. With BM_BENCH_TICK_ONLY set the bench runs the clock alone: =fight,
// =window or =empty for one kind of tick (for callgrind, toggled on
// AdventureCore::Timer_Timer), any other value for all three;
// BM_BENCH_TICKS=N times N ticks instead of `runs`.
void BenchClockTick(int runs) {
    if (qEnvironmentVariableIntValue("BM_BENCH_TICKS") > 0) runs = qEnvironmentVariableIntValue("BM_BENCH_TICKS");
    clsBMDB* db = GameDB;
    GameDB = nullptr;  // no saves inside the bench
    const QString only = qEnvironmentVariable("BM_BENCH_TICK_ONLY");
    const auto wanted = [&only](const char* kind) {
        return only != QLatin1String("fight") && only != QLatin1String("window") && only != QLatin1String("empty")
                   ? true
                   : only == QLatin1String(kind);
    };
    TickFigures fight, inWindow, empty;
    if (wanted("fight")) {
        Fight f;
        SetUp(f, true, false);
        fight = RunTicks(f, runs);
        TearDown(f);
    }
    if (wanted("window")) {
        Fight f;
        SetUp(f, true, true);
        inWindow = RunTicks(f, runs);
        TearDown(f);
    }
    if (wanted("empty")) {
        Fight f;
        SetUp(f, false, false);
        empty = RunTicks(f, runs);
        TearDown(f);
    }
    CurrentPlayer() = std::make_shared<clsPlayer>();
    MapRooms.clear();
    RoomCount = 0;
    GameDB = db;

    std::printf("Game clock tick (%d ticks after %d with a full log; goal %.1f ms CPU a tick)\n", runs, kWarmUp,
                kTickGoalMs);
    if (wanted("fight")) PrintTick("20 monsters fighting, no window", fight, false);
    if (wanted("window")) PrintTick("20 monsters fighting, in the adventure window", inWindow, true);
    if (wanted("empty")) PrintTick("empty room, no window", empty, false);
    if (wanted("fight") && wanted("window") && fight.tickCpu.median > 0)
        std::printf("  window / no window (tick CPU median) %6.1f x\n", inWindow.tickCpu.median / fight.tickCpu.median);
    if (wanted("fight") && wanted("empty") && empty.tickCpu.median > 0)
        std::printf("  fight / empty room (tick CPU median) %6.1f x\n", fight.tickCpu.median / empty.tickCpu.median);
    std::printf("\n");
}

}  // namespace bench
