// The game clock's tick in a fight beside an empty one.
#include "bench/benchkit.h"
#include "adventure/adventurecore.h"
#include "model/exit.h"
#include "model/globals.h"
#include "datastore/bmdb.h"
#include "datastore/settings.h"
#include "mapgen/mapstore.h"
#include "mapgen/mdlmap.h"
#include "model/item.h"
#include "model/mdlpublic.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/random.h"
#include "model/room.h"
#include "model/spell.h"
#include "shell/frmlicense.h"
#include "server/loadrun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

// ---- The game clock's tick ----------------------------------------------
// One tick of the adventure's clock with 20 monsters in the room fighting the
// character (which fights one of them), beside a tick in an empty room. The
// character's and the target's hit points are put back between ticks, out
// of the timing, so that the same fight runs every time. With
// BM_BENCH_TICK_ONLY set the bench runs the clock alone: =fight or =empty
// for one kind of tick (for callgrind, toggled on AdventureCore::Timer_Timer),
// any other value for both.
void BenchClockTick(int runs) {
    constexpr int kMonsters = 20;
    struct Fight {
        AdventureCore core;
        std::shared_ptr<clsPlayer> hero = std::make_shared<clsPlayer>();
        std::shared_ptr<clsMonster> target;
    };
    auto setUp = [](Fight& f, bool monsters) {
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
        f.core.Form_Load();
        for (const auto& m : MapRooms[1]->Monster_Get_All()) m->Add_HateList(f.hero);
        if (f.target) f.hero->SetMonster(f.target);
    };
    auto median = [runs](Fight& f) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            f.hero->SetHitpoints(f.hero->AdjHPMax());
            if (f.target) f.target->SetHitpoints(1000000000);
            times.push_back(Time([&] { f.core.Timer_Timer(); }) * 1000.0);
        }
        return Median(times);
    };

    clsBMDB* db = GameDB;
    GameDB = nullptr;  // no saves inside the bench
    const QString only = qEnvironmentVariable("BM_BENCH_TICK_ONLY");
    double fight = 0, empty = 0;
    size_t lines = 0;
    if (only != QLatin1String("empty")) {
        Fight f;
        setUp(f, true);
        f.core.SetLogListener({[&lines](const LogLine&) { ++lines; }, {}});
        fight = median(f);
        f.core.Form_Unload();
    }
    if (only != QLatin1String("fight")) {
        Fight f;
        setUp(f, false);
        empty = median(f);
        f.core.Form_Unload();
    }
    CurrentPlayer() = std::make_shared<clsPlayer>();
    MapRooms.clear();
    RoomCount = 0;
    GameDB = db;

    std::printf("Game clock tick (median of %d ticks)\n", runs);
    std::printf("  20 monsters fighting %8.1f us\n", fight);
    std::printf("  empty room           %8.1f us\n", empty);
    std::printf("  ratio                %8.1f x\n", empty > 0 ? fight / empty : 0.0);
    std::printf("  log lines per tick   %8.1f\n\n",
                static_cast<double>(lines) / runs);
}

}  // namespace bench
