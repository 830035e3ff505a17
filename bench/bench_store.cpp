// Map builds beside the raw reads they need, and a character's save beside one raw transaction.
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
}  // namespace bench
