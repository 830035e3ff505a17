// Bench figures for the shipped content: each dungeon's map build beside the
// raw reads it needs, a character's save beside one raw transaction of the
// same rows, and start-up to the licence window. Run by `bash build.sh bench`.
// Figures are medians of many runs; ratios compare with the raw baseline over
// the same connection.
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

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Milliseconds of one run of f.
double Time(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double MedianOf(int runs, const std::function<void()>& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(Time(f));
    return Median(times);
}

// Passes every call on to the game's store and notes it, so that the same
// reads can be replayed as raw keyed queries.
class RecordingStore : public IMapStore {
public:
    struct Call {
        char kind;  // R rooms, D description, C random monster, M monster, I random item, T template
        Int32 a, b, c, d;
    };
    explicit RecordingStore(clsBMDB& db) : db_(db) {}
    std::vector<Call> calls;

    Int16 Dungeon_Get_Rooms(Int16 n) override {
        calls.push_back({'R', n, 0, 0, 0});
        return db_.Dungeon_Get_Rooms(n);
    }
    QString Room_Generate_Desc(Int32 d, Int16 t) override {
        calls.push_back({'D', d, t, 0, 0});
        return db_.Room_Generate_Desc(d, t);
    }
    std::shared_ptr<clsMonster> Create_Monster(Int16 l, Int32 d) override {
        calls.push_back({'C', l, d, 0, 0});
        return db_.Create_Monster(l, d);
    }
    std::shared_ptr<clsMonster> Monster_Get(Int32 n, Int16 l) override {
        calls.push_back({'M', n, l, 0, 0});
        return db_.Monster_Get(n, l);
    }
    std::shared_ptr<clsItem> Create_Item(Int16 lo, Int16 hi, Int16 m, Int16 c) override {
        calls.push_back({'I', lo, hi, m, c});
        return db_.Create_Item(lo, hi, m, c);
    }
    std::shared_ptr<clsItem> Item_Make(Int32 t, Int32 s, Int32 p) override {
        calls.push_back({'T', t, s, p, 0});
        return db_.Item_Make(t, s, p);
    }

private:
    clsBMDB& db_;
};

// The rows a store call needs, read with keyed queries: what any store must
// read at the least to answer it.
void RawReads(Connection& c, const RecordingStore::Call& call) {
    auto attribute = [&c](Int32 att) {
        c.Query(QStringLiteral("SELECT * FROM Attribute WHERE Att_Num = ?"), {att});
        c.Query(QStringLiteral("SELECT Effects.Value, Stat.Stat_Name FROM Effects, Stat "
                               "WHERE Effects.Stat_Num = Stat.Stat_Num AND Effects.Att_Num = ?"),
                {att});
    };
    switch (call.kind) {
    case 'R': c.Query(QStringLiteral("SELECT MAXROOMS FROM Dungeon WHERE Dungeon_Num = ?"), {call.a}); break;
    case 'D':
        c.Query(QStringLiteral("SELECT Rooms.Description FROM Dungeon_Room, Rooms WHERE Dungeon_Room.Room_Num = "
                               "Rooms.Room_Num AND Dungeon_Num = ? AND Room_Type = ?"),
                {call.a, call.b});
        break;
    case 'C':
        c.Query(QStringLiteral("SELECT Monsters.* FROM Monsters, Monster_Dungeon WHERE Monsters.Monster_Num = "
                               "Monster_Dungeon.Monster_Num AND Dungeon_Num = ? AND NPC = 0"),
                {call.b});
        break;
    case 'M': c.Query(QStringLiteral("SELECT * FROM Monsters WHERE Monster_Num = ?"), {call.a}); break;
    case 'I':
        c.Query(QStringLiteral("SELECT * FROM Item_Type WHERE Level >= ? AND Level <= ?"), {call.a, call.b});
        c.Query(QStringLiteral("SELECT Att_Num FROM Attribute WHERE Level >= ? AND Level <= ?"), {call.a, call.b});
        attribute(1);
        attribute(1);
        break;
    case 'T':
        c.Query(QStringLiteral("SELECT * FROM Item_Type WHERE Type_Num = ?"), {call.a});
        attribute(call.b);
        attribute(call.c);
        break;
    }
}

void BenchMaps(clsBMDB& db, const char* title) {
    std::printf("Map builds, %s (median of 30 builds; store calls, SQL reads and record-set searches per build;\n"
                "raw = the same rows read with keyed queries over the same connection)\n", title);
    std::printf("%-8s %6s %9s %7s %9s %9s %9s %7s\n", "dungeon", "rooms", "build ms", "calls", "sql", "searches",
                "raw ms", "ratio");
    const auto dungeons = db.Get_All_Dungeon_Num();
    for (std::size_t i = 1; i < dungeons.size(); ++i) {
        const Int32 d = dungeons[i];
        RecordingStore store(db);
        SetMapStore(&store);
        std::vector<double> build, raw;
        qint64 sql = 0, searches = 0;
        std::size_t calls = 0;
        for (int run = 0; run < 30; ++run) {
            store.calls.clear();
            const qint64 r0 = db.Conn().Reads(), s0 = db.RecordsetSearches();
            build.push_back(Time([&] { mdlMap::Build_Map(d); }));
            sql = db.Conn().Reads() - r0;
            searches = db.RecordsetSearches() - s0;
            calls = store.calls.size();
            const auto recorded = store.calls;
            raw.push_back(Time([&] {
                for (const auto& call : recorded) RawReads(db.Conn(), call);
            }));
            MapRooms.clear();
            RoomCount = 0;
        }
        SetMapStore(nullptr);
        const double b = Median(build), r = Median(raw);
        if (calls == 0) {
            std::printf("%-8d %6d %9.2f %7s   (a fixed map: no store reads)\n", d,
                        db.Dungeon_Get_Rooms(static_cast<Int16>(d)), b, "0");
            continue;
        }
        std::printf("%-8d %6d %9.2f %7zu %9lld %9lld %9.2f %7.2f\n", d, db.Dungeon_Get_Rooms(static_cast<Int16>(d)), b,
                    calls, static_cast<long long>(sql), static_cast<long long>(searches), r, b / r);
    }
    std::printf("\n");
}

void SaveFigures(clsBMDB& db, const std::shared_ptr<clsPlayer>& p, Int32 num, const char* sync);

// A character with 40 items and 10 spells, saved through Player_Update, and
// one raw transaction that writes the same rows; 800 item rows of other
// characters are stored beside them.
void BenchSave(clsBMDB& db) {
    Connection& c = db.Conn();
    {
        Transaction tx(c);
        const int others = qEnvironmentVariableIsSet("BM_BENCH_OTHER_ITEMS") ? qEnvironmentVariableIntValue("BM_BENCH_OTHER_ITEMS") : 800;
        for (int i = 0; i < others; ++i)
            c.Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, Equiped, "
                                     "Use_Charge) VALUES (?, 101, 1, 1, ?, 0, 0)"),
                      {100000 + i, 1000 + i % 20});
        tx.Commit();
    }
    db.Player_Get(-5);  // makes the store read the rows it holds afresh

    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerName(QStringLiteral("Bench"));
    p->SetLevel(20);
    Int32 itemNum = 500000;
    for (int i = 0; i < 40; ++i) {
        auto item = db.Item_Make(101 + i % 5, 1, 1);
        if (!item) continue;
        item->SetItemNum(itemNum++);
        p->Add_Inventory_Item(item, true);
    }
    for (Int32 n = 1; n <= 10; ++n) {
        auto s = db.Spell_Get(n);
        if (s)
            p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), 1,
                             s->Spell_Name(), s->Cost(), s->Difficulty(), QString::number(s->SpellNum()));
    }
    const Int32 num = db.Player_Update(p);
    p->SetPlayerNum(num);

    for (const char* sync : {"FULL", "OFF"}) {
        c.Execute(QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(sync)));
        SaveFigures(db, p, num, sync);
    }
}

void SaveFigures(clsBMDB& db, const std::shared_ptr<clsPlayer>& p, Int32 num, const char* sync) {
    Connection& c = db.Conn();
    const qint64 w0 = c.Writes(), r0 = c.Reads(), s0 = db.RecordsetSearches();
    db.Player_Update(p);
    const qint64 writes = c.Writes() - w0, reads = c.Reads() - r0, searches = db.RecordsetSearches() - s0;
    const double save = MedianOf(51, [&] { db.Player_Update(p); });

    const auto items = p->Get_All_Inventory_Item();
    const double raw = MedianOf(51, [&] {
        Transaction tx(c);
        QVariantList row;
        for (int i = 0; i < 41; ++i) row << p->Level();
        row << num;
        c.Execute(QStringLiteral("UPDATE Player SET Player_Name = ?, Str = ?, Intel = ?, Wis = ?, Con = ?, HP = ?, "
                                 "Mana = ?, HPMax = ?, ManaMax = ?, Level = ?, Exp = ?, Gold = ?, BankGold = ?, "
                                 "HP_Regen = ?, Attack_Speed = ?, Mana_Regen = ?, Dex = ?, DUNGEON = ?, Drunk = ?, "
                                 "Deaths = ?, Wimpy = ?, Mantra1 = ?, Mantra2 = ?, Mantra3 = ?, Mantra4 = ?, "
                                 "Mantra5 = ?, Donations = ?, GuildExp = ?, Spell_Energy = ?, GuildExpGained = ?, "
                                 "OnlineID = ?, Kills = ?, Race = ?, Sex = ?, Dodge = ?, Parry = ?, "
                                 "CriticalStrike = ?, IronSkin = ?, IronBreaker = ?, TimeCount = ?, Hardcore = ? "
                                 "WHERE Player_Num = ?"),
                  row);
        for (const auto& item : items)
            c.Execute(QStringLiteral("UPDATE Item SET Type_Num = ?, Prefix_Num = ?, Suffix_Num = ?, Player_Num = ?, "
                                     "Equiped = ?, Use_Charge = ? WHERE Item_Num = ?"),
                      {item->TypeNum(), item->PrefixNum(), item->SuffixNum(), num, item->Equiped() != 0,
                       item->Use_Charge(), item->ItemNum()});
        for (Int32 k = 1; k <= p->Spells()->Count(); ++k)
            c.Execute(QStringLiteral("UPDATE player_spells SET Level = ? WHERE Player_Num = ? AND Spell_Num = ?"),
                      {p->Spells()->Item(k)->Level(), num, p->Spells()->Item(k)->SpellNum()});
        tx.Commit();
    });
    std::printf("Character save: 40 items and 10 spells, 800 other item rows stored (median of 51 saves;\n"
                "the file's synchronous mode %s)\n", sync);
    std::printf("  Player_Update        %8.3f ms  (%lld SQL reads, %lld writes, %lld record-set searches)\n", save,
                static_cast<long long>(reads), static_cast<long long>(writes), static_cast<long long>(searches));
    std::printf("  raw transaction      %8.3f ms  (the same 51 rows, one transaction)\n", raw);
    std::printf("  ratio                %8.2f\n\n", raw > 0 ? save / raw : 0.0);
}

// From nothing to the licence window on screen: the data store opened (its
// key derivation and record sets) and the window shown and painted.
void BenchStartup(const QString& file) {
    std::vector<double> open, shown;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        clsBMDB db;
        db.SetDBPath(file);
        db.DBOpen();
        open.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        frmLicense license;
        license.show();
        license.repaint();
        QCoreApplication::processEvents();
        shown.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("Start-up to the licence window (median of 7, in one process)\n");
    std::printf("  data store open      %8.2f ms\n", Median(open));
    std::printf("  licence window shown %8.2f ms\n\n", Median(shown));
}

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

// ---- The online server --------------------------------------------------
// A few hundred simultaneous connections on loopback log in (with the
// server's real password cost), sit in chat rooms, say lines and ask for
// lists for five seconds; every line must reach every other member once.
void BenchServerLoad() {
    server::LoadSettings s;
    s.connections = 300;
    s.durationMs = 5000;
    QTemporaryDir dir;
    const server::LoadFigures f = server::RunLoad(s, dir.path());
    std::printf("Online server under load (one process, loopback)\n  %s\n\n",
                qPrintable(f.Report().replace(QLatin1Char('\n'), QStringLiteral("\n  "))));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bmdat.tlm"));
    if (!QFile::exists(shipped)) {
        std::fprintf(stderr, "bmbench: %s not found (build the gamedata target)\n", qPrintable(shipped));
        return 1;
    }
    // Work on a copy: the save figures write rows.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bmdat.tlm"));
    QFile::copy(shipped, file);

    DefaultRandomSource source;
    SetRandomSource(&source);
    const auto maps = [](const QString& path, const char* title) {
        clsBMDB db;
        db.SetDBPath(path);
        db.DBOpen();
        GameDB = &db;
        BenchMaps(db, title);
        GameDB = nullptr;
    };
    // BM_BENCH_TICK_ONLY (see BenchClockTick) runs the clock's figures alone.
    const QString tickOnly = qEnvironmentVariable("BM_BENCH_TICK_ONLY");
    if (tickOnly.isEmpty()) maps(file, "shipped content");
    // The same content with every generated dungeon at 100 rooms.
    const QString big = dir.filePath(QStringLiteral("bmdat100.tlm"));
    QFile::copy(shipped, big);
    {
        Connection c;
        c.Open(big, dbsettings::DatabasePassword());
        c.Execute(QStringLiteral("UPDATE Dungeon SET MAXROOMS = 100 WHERE Dungeon_Num < 10"));
    }
    if (tickOnly.isEmpty()) maps(big, "every dungeon at 100 rooms");
    {
        clsBMDB db;
        db.SetDBPath(file);
        db.DBOpen();
        if (tickOnly.isEmpty()) BenchSave(db);
        BenchClockTick(2001);
    }
    if (tickOnly.isEmpty()) BenchStartup(file);
    SetRandomSource(nullptr);
    BenchServerLoad();
    return 0;
}
