// Map builds beside the raw reads they need, and a character's save, load and
// the store's opening beside raw SQL doing the same work, as the file grows.
#include "bench/benchkit.h"
#include "datastore/bmdb.h"
#include "datastore/settings.h"
#include "mapgen/mapstore.h"
#include "mapgen/mdlmap.h"
#include "model/globals.h"
#include "model/item.h"
#include "model/monster.h"
#include "model/player.h"
#include "model/room.h"
#include "model/spell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <vector>

namespace bench {

// One statement prepared once and run again and again, every column of every
// row read: the least any store must do to read or write those rows.
class RawStatement {
public:
    RawStatement(sqlite3* db, const QString& sql) {
        const QByteArray q = sql.toUtf8();
        if (sqlite3_prepare_v2(db, q.constData(), static_cast<int>(q.size()), &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~RawStatement() { sqlite3_finalize(st_); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // The number of rows read.
    int Run(const QVariantList& params = {}) {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.typeId() == QMetaType::QString) {
                const QByteArray u = v.toString().toUtf8();
                sqlite3_bind_text(st_, i + 1, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st_, i + 1, v.toLongLong());
            }
        }
        int rows = 0;
        int rc;
        const int n = sqlite3_column_count(st_);
        while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st_, c)) {
                case SQLITE_INTEGER: sink += sqlite3_column_int64(st_, c); break;
                case SQLITE_FLOAT: sink += static_cast<qint64>(sqlite3_column_double(st_, c)); break;
                case SQLITE_NULL: break;
                default:
                    sink += reinterpret_cast<const char*>(sqlite3_column_text(st_, c))[0];
                    sink += sqlite3_column_bytes(st_, c);
                }
            }
        }
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (rc != SQLITE_DONE) throw std::runtime_error("raw statement failed");
        return rows;
    }
    static inline qint64 sink = 0;

private:
    sqlite3_stmt* st_ = nullptr;
};

// Runs its scope in one plain transaction on the raw handle.
class RawTransaction {
public:
    explicit RawTransaction(sqlite3* db) : db_(db) { sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); }
    ~RawTransaction() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    RawTransaction(const RawTransaction&) = delete;
    RawTransaction& operator=(const RawTransaction&) = delete;

private:
    sqlite3* db_;
};

// Passes every call on to the game's own map store and notes it, so that the
// same reads can be replayed as raw keyed queries.
class RecordingStore : public IMapStore {
public:
    struct Call {
        char kind;  // R rooms, D description, C random monster, M monster, I random item, T template
        Int32 a, b, c, d;
    };
    std::vector<Call> calls;

    void Begin_Build() override { Game().Begin_Build(); }
    void End_Build() override { Game().End_Build(); }
    Int16 Dungeon_Get_Rooms(Int16 n) override {
        calls.push_back({'R', n, 0, 0, 0});
        return Game().Dungeon_Get_Rooms(n);
    }
    QString Room_Generate_Desc(Int32 d, Int16 t) override {
        calls.push_back({'D', d, t, 0, 0});
        return Game().Room_Generate_Desc(d, t);
    }
    std::shared_ptr<clsMonster> Create_Monster(Int16 l, Int32 d) override {
        calls.push_back({'C', l, d, 0, 0});
        return Game().Create_Monster(l, d);
    }
    std::shared_ptr<clsMonster> Monster_Get(Int32 n, Int16 l) override {
        calls.push_back({'M', n, l, 0, 0});
        return Game().Monster_Get(n, l);
    }
    std::shared_ptr<clsItem> Create_Item(Int16 lo, Int16 hi, Int16 m, Int16 c) override {
        calls.push_back({'I', lo, hi, m, c});
        return Game().Create_Item(lo, hi, m, c);
    }
    std::shared_ptr<clsItem> Item_Make(Int32 t, Int32 s, Int32 p) override {
        calls.push_back({'T', t, s, p, 0});
        return Game().Item_Make(t, s, p);
    }

private:
    static IMapStore& Game() { return GameMapStore(); }
};

// The keyed queries a map build needs, prepared once.
struct MapReads {
    explicit MapReads(sqlite3* db)
        : rooms(db, QStringLiteral("SELECT MAXROOMS FROM Dungeon WHERE Dungeon_Num = ?")),
          desc(db, QStringLiteral("SELECT Rooms.Description FROM Dungeon_Room, Rooms WHERE Dungeon_Room.Room_Num = "
                                  "Rooms.Room_Num AND Dungeon_Num = ? AND Room_Type = ?")),
          monsters(db, QStringLiteral("SELECT Monsters.* FROM Monsters, Monster_Dungeon WHERE Monsters.Monster_Num = "
                                      "Monster_Dungeon.Monster_Num AND Dungeon_Num = ? AND NPC = 0")),
          monster(db, QStringLiteral("SELECT * FROM Monsters WHERE Monster_Num = ?")),
          types(db, QStringLiteral("SELECT * FROM Item_Type WHERE Level >= ? AND Level <= ?")),
          attributes(db, QStringLiteral("SELECT Att_Num FROM Attribute WHERE Level >= ? AND Level <= ?")),
          type(db, QStringLiteral("SELECT * FROM Item_Type WHERE Type_Num = ?")),
          attribute(db, QStringLiteral("SELECT * FROM Attribute WHERE Att_Num = ?")),
          effects(db, QStringLiteral("SELECT Effects.Value, Stat.Stat_Name FROM Effects, Stat "
                                     "WHERE Effects.Stat_Num = Stat.Stat_Num AND Effects.Att_Num = ?")) {}

    void Attribute(Int32 att) {
        attribute.Run({att});
        effects.Run({att});
    }
    void Replay(const RecordingStore::Call& call) {
        switch (call.kind) {
        case 'R': rooms.Run({call.a}); break;
        case 'D': desc.Run({call.a, call.b}); break;
        case 'C': monsters.Run({call.b}); break;
        case 'M': monster.Run({call.a}); break;
        case 'I':
            types.Run({call.a, call.b});
            attributes.Run({call.a, call.b});
            Attribute(1);
            Attribute(1);
            break;
        case 'T':
            type.Run({call.a});
            Attribute(call.b);
            Attribute(call.c);
            break;
        }
    }
    RawStatement rooms, desc, monsters, monster, types, attributes, type, attribute, effects;
};

void BenchMaps(clsBMDB& db, const char* title) {
    // BM_BENCH_STORE_ONLY=characters: the characters' figures alone.
    if (qEnvironmentVariable("BM_BENCH_STORE_ONLY") == QLatin1String("characters")) return;
    std::printf("Map builds, %s (median of 30 builds; store calls, SQL reads and record-set searches per build;\n"
                "raw = the same rows read with prepared keyed queries in one read transaction)\n", title);
    std::printf("%-8s %6s %9s %7s %9s %9s %9s %7s\n", "dungeon", "rooms", "build ms", "calls", "sql", "searches",
                "raw ms", "ratio");
    MapReads reads(db.Conn().Handle());
    const auto dungeons = db.Get_All_Dungeon_Num();
    for (std::size_t i = 1; i < dungeons.size(); ++i) {
        const Int32 d = dungeons[i];
        RecordingStore store;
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
                RawTransaction tx(db.Conn().Handle());
                for (const auto& call : recorded) reads.Replay(call);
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

namespace {

const char* const kPlayerColumns[] = {
    "Player_Name", "player_desc", "Str",      "Intel",    "Wis",          "Con",        "HP",
    "Mana",        "HPMax",       "ManaMax",  "Level",    "Exp",          "Gold",       "BankGold",
    "HP_Regen",    "Attack_Speed", "Mana_Regen", "Dex",   "DUNGEON",      "Drunk",      "Deaths",
    "Wimpy",       "Mantra1",     "Mantra2",  "Mantra3",  "Mantra4",      "Mantra5",    "Donations",
    "GuildExp",    "Spell_Energy", "GuildExpGained", "OnlineID", "Kills", "Race",       "Sex",
    "Dodge",       "Parry",       "CriticalStrike", "IronSkin", "IronBreaker", "TimeCount", "Hardcore"};
constexpr int kPlayerColumnCount = sizeof(kPlayerColumns) / sizeof(kPlayerColumns[0]);

QString Marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// The statements the store writes for a character, prepared once: the row,
// its new item rows and its spells, inserted or updated.
struct CharacterWrites {
    explicit CharacterWrites(sqlite3* db)
        : insertPlayer(db, [] {
              QStringList cols{QStringLiteral("Player_Num")};
              for (const char* c : kPlayerColumns) cols << QString::fromLatin1(c);
              return QStringLiteral("INSERT INTO Player (%1) VALUES (%2)")
                  .arg(cols.join(QStringLiteral(", ")), Marks(kPlayerColumnCount + 1));
          }()),
          updatePlayer(db, [] {
              QStringList sets;
              for (const char* c : kPlayerColumns) sets << QString::fromLatin1(c) + QStringLiteral(" = ?");
              return QStringLiteral("UPDATE Player SET %1 WHERE rowid = ?").arg(sets.join(QStringLiteral(", ")));
          }()),
          // The store's own insert: it writes nothing over a number another
          // character's row holds.
          insertItem(db, QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                        "Equiped, Use_Charge) SELECT ?, ?, ?, ?, ?, ?, ? "
                                        "WHERE NOT EXISTS (SELECT 1 FROM Item WHERE Item_Num = ?)")),
          insertSpell(db, QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (?, ?, ?)")),
          updateSpell(db, QStringLiteral("UPDATE player_spells SET Level = ? WHERE rowid = ?")) {}
    RawStatement insertPlayer, updatePlayer, insertItem, insertSpell, updateSpell;
};

QVariantList PlayerValues(const clsPlayer& p) {
    QVariantList v;
    v << p.PlayerName() << p.PlayerDesc();
    for (int i = 2; i < kPlayerColumnCount; ++i) v << p.Level();
    return v;
}

std::shared_ptr<clsPlayer> MakeCharacter(clsBMDB& db, Int32 firstItem) {
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerName(QStringLiteral("Bench"));
    p->SetLevel(20);
    for (int i = 0; i < 40; ++i) {
        auto item = db.Item_Make(101 + i % 5, 1, 1);
        if (!item) continue;
        item->SetItemNum(firstItem + i);
        p->Add_Inventory_Item(item, true);
    }
    for (Int32 n = 1; n <= 10; ++n) {
        auto s = db.Spell_Get(n);
        if (s)
            p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), 1,
                             s->Spell_Name(), s->Cost(), s->Difficulty(), QString::number(s->SpellNum()));
    }
    return p;
}

// The reads a load needs: the character's three row sets, each item's
// template and attributes, each spell.
struct LoadReads {
    explicit LoadReads(sqlite3* db)
        : player(db, QStringLiteral("SELECT rowid, * FROM Player WHERE Player_Num = ?")),
          items(db, QStringLiteral("SELECT rowid, * FROM Item WHERE Player_Num = ? ORDER BY Item_Num")),
          spells(db, QStringLiteral("SELECT rowid, * FROM player_spells WHERE Player_Num = ?")),
          spell(db, QStringLiteral("SELECT * FROM Spells WHERE Spell_Num = ?")),
          map(db),
          handle(db) {}
    void Run(clsPlayer& p) {
        RawTransaction tx(db());
        player.Run({p.PlayerNum()});
        items.Run({p.PlayerNum()});
        spells.Run({p.PlayerNum()});
        for (const auto& item : p.Get_All_Inventory_Item()) {
            map.type.Run({item->TypeNum()});
            map.Attribute(item->PrefixNum());
            map.Attribute(item->SuffixNum());
        }
        for (Int32 k = 1; k <= p.Spells()->Count(); ++k) spell.Run({p.Spells()->Item(k)->SpellNum()});
    }
    sqlite3* db() const { return handle; }
    RawStatement player, items, spells, spell;
    MapReads map;
    sqlite3* handle = nullptr;
};

// Opening: the key, then what the store reads: the columns of the item
// table (its rows are read by character, when asked for) and every row of
// the other twelve tables.
double RawOpen(const QString& path) {
    return Time([&] {
        Connection c;
        c.Open(path, dbsettings::DatabasePassword());
        RawTransaction tx(c.Handle());
        for (const char* sql :
             {"SELECT rowid, * FROM Item ORDER BY Item_Num LIMIT 0", "SELECT rowid, * FROM Player ORDER BY Player_Num",
              "SELECT rowid, * FROM [Item_Type]", "SELECT rowid, * FROM [Item_Category]", "SELECT rowid, * FROM Attribute",
              "SELECT rowid, * FROM Effects", "SELECT rowid, * FROM Stat",
              "SELECT Monsters.*, [Monster_Dungeon].[Dungeon_Num] FROM Monsters, [Monster_Dungeon] "
              "WHERE Monsters.[Monster_Num] = [Monster_Dungeon].[Monster_Num]",
              "SELECT rowid, * FROM Dungeon", "SELECT rowid, * FROM Spells ORDER BY [Spell_Num]",
              "SELECT rowid, * FROM [player_spells]", "SELECT rowid, * FROM [player_settings]",
              "SELECT rowid, * FROM [tradeitems]"}) {
            RawStatement st(c.Handle(), QString::fromLatin1(sql));
            st.Run();
        }
    });
}

struct Figure {
    double store = 0, raw = 0;
    double Ratio() const { return raw > 0 ? store / raw : 0.0; }
};

struct SizeFigures {
    int others = 0;
    Figure open, save, resave, saveOff, resaveOff, load;
    qint64 saveWrites = 0, saveRaw = 0, resaveWrites = 0, resaveRaw = 0;
    double firstSave = 0;  // the first after opening: it makes the indexes the later ones use
};

// The store's run and the raw run taken in turns, so that both see the same
// state of a loaded machine and disk.
Figure InTurns(int runs, const std::function<void()>& store, const std::function<void()>& raw) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(Time(store));
        b.push_back(Time(raw));
    }
    return {Median(a), Median(b)};
}

// The rowids of a character's spell rows, for the raw updates.
std::vector<qint64> SpellRowids(Connection& c, Int32 num) {
    std::vector<qint64> out;
    const QueryResult r = c.Query(QStringLiteral("SELECT rowid FROM player_spells WHERE Player_Num = ? ORDER BY rowid"), {num});
    for (const auto& row : r.rows) out.push_back(row[0].toLongLong());
    return out;
}

// Takes a bench character out of the file, and out of the store by reading
// its rows again (finding none): the store stays as a store in use is, its
// indexes made, where a delete through the store would read every table again.
void Forget(clsBMDB& db, Int32 num) {
    for (const char* table : {"Player", "Item", "player_spells"})
        db.Conn().Execute(QStringLiteral("DELETE FROM %1 WHERE Player_Num = ?").arg(QLatin1String(table)), {num});
    db.Player_Get(num);
}

SizeFigures MeasureSize(const QString& path, int others, int runs) {
    SizeFigures f;
    f.others = others;
    {
        std::vector<double> store, raw;
        for (int i = 0; i < 5; ++i) {
            store.push_back(Time([&] {
                clsBMDB db;
                db.SetDBPath(path);
                db.DBOpen();
            }));
            raw.push_back(RawOpen(path));
        }
        f.open = {Median(store), Median(raw)};
    }

    clsBMDB db;
    db.SetDBPath(path);
    db.DBOpen();
    GameDB = &db;
    Connection& c = db.Conn();
    CharacterWrites writes(c.Handle());
    Int32 nextItem = 500000;

    for (const char* sync : {"FULL", "OFF"}) {
        c.Execute(QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(sync)));
        const bool full = sync[0] == 'F';
        // A new character: saved by the store, then the same rows written
        // raw; both are taken out again, unmeasured, so the file keeps its size.
        std::vector<double> store, raw;
        for (int run = 0; run < runs; ++run) {
            auto p = MakeCharacter(db, nextItem);
            nextItem += 40;
            const qint64 w0 = c.Writes();
            Int32 num = -1;
            store.push_back(Time([&] { num = db.Player_Update(p); }));
            f.saveWrites = c.Writes() - w0;
            Forget(db, num);

            const QVariantList row = QVariantList{num} + PlayerValues(*p);
            std::vector<QVariantList> items, spells;
            for (const auto& item : p->Get_All_Inventory_Item())
                items.push_back({item->ItemNum(), item->TypeNum(), item->PrefixNum(), item->SuffixNum(), num,
                                 item->Equiped() != 0 ? -1 : 0, item->Use_Charge(), item->ItemNum()});
            for (Int32 k = 1; k <= p->Spells()->Count(); ++k)
                spells.push_back({num, p->Spells()->Item(k)->SpellNum(), p->Spells()->Item(k)->Level()});
            raw.push_back(Time([&] {
                Transaction tx(c);
                writes.insertPlayer.Run(row);
                for (const auto& it : items) writes.insertItem.Run(it);
                for (const auto& sp : spells) writes.insertSpell.Run(sp);
                tx.Commit();
            }));
            f.saveRaw = 2 + 1 + static_cast<qint64>(items.size() + spells.size());
            Forget(db, num);
        }
        if (full) f.firstSave = store.front();
        const double savedStore = Median(store), savedRaw = Median(raw);
        (full ? f.save : f.saveOff) = Figure{savedStore, savedRaw};

        // The same character saved again.
        auto p = MakeCharacter(db, nextItem);
        nextItem += 40;
        const Int32 num = db.Player_Update(p);
        p->SetPlayerNum(num);
        {
            const qint64 w0 = c.Writes();
            db.Player_Update(p);
            f.resaveWrites = c.Writes() - w0;
        }
        const QVariantList row = PlayerValues(*p) + QVariantList{num};
        const std::vector<qint64> spellRows = SpellRowids(c, num);
        std::vector<QVariantList> spells;
        for (std::size_t k = 0; k < spellRows.size(); ++k)
            spells.push_back({p->Spells()->Item(static_cast<Int32>(k) + 1)->Level(), spellRows[k]});
        f.resaveRaw = 2 + 1 + static_cast<qint64>(spells.size());
        (full ? f.resave : f.resaveOff) = InTurns(runs, [&] { db.Player_Update(p); }, [&] {
            Transaction tx(c);
            writes.updatePlayer.Run(row);
            for (const auto& sp : spells) writes.updateSpell.Run(sp);
            tx.Commit();
        });
        if (full) {
            Forget(db, num);
            continue;
        }
        // And loaded.
        LoadReads load(c.Handle());
        f.load = InTurns(runs, [&] { db.Player_Get(num); }, [&] { load.Run(*p); });
        Forget(db, num);
    }
    c.Execute(QStringLiteral("PRAGMA synchronous = FULL"));
    GameDB = nullptr;
    return f;
}

void Print(const char* what, const std::vector<SizeFigures>& all, Figure SizeFigures::*fig) {
    std::printf("  %-9s", what);
    for (const auto& s : all) {
        const Figure& f = s.*fig;
        std::printf("  %7.2f/%6.2f %5.2fx", f.store, f.raw, f.Ratio());
    }
    const double flat = all.size() >= 4 && (all[1].*fig).store > 0 ? (all[3].*fig).store / (all[1].*fig).store : 0;
    std::printf("   80000/800 %.2fx\n", flat);
}

// The store's opening and a character's save, re-save and load on the file
// at 800 and at 80,000 other rows, taken in turns so that both see the same
// state of a loaded machine: how much of the store's work grows with the file.
void FlatInTurns(const QString& small, const QString& large, int runs) {
    struct Side {
        explicit Side(const QString& file) : path(file) {
            db.SetDBPath(file);
            db.DBOpen();
        }
        QString path;
        clsBMDB db;
        std::vector<double> open, save, resave, load;
    };
    Side sides[2] = {Side(small), Side(large)};
    Int32 nextItem = 700000;
    for (int run = 0; run < runs; ++run)
        for (Side& side : sides) {
            GameDB = &side.db;
            if (run < 11)
                side.open.push_back(Time([&] {
                    clsBMDB db;
                    db.SetDBPath(side.path);
                    db.DBOpen();
                }));
            auto p = MakeCharacter(side.db, nextItem);
            nextItem += 40;
            Int32 num = -1;
            side.save.push_back(Time([&] { num = side.db.Player_Update(p); }));
            p->SetPlayerNum(num);
            side.resave.push_back(Time([&] { side.db.Player_Update(p); }));
            side.load.push_back(Time([&] { side.db.Player_Get(num); }));
            Forget(side.db, num);
        }
    GameDB = nullptr;
    const auto ratio = [&](std::vector<double> Side::*v) { return Median(sides[1].*v) / Median(sides[0].*v); };
    std::printf("  in turns on the file at 800 and at 80000 rows (80000/800, synchronous FULL): open %.2fx, save new "
                "%.2fx, re-save %.2fx, load %.2fx\n",
                ratio(&Side::open), ratio(&Side::save), ratio(&Side::resave), ratio(&Side::load));
}

}  // namespace

// A character with 40 items and 10 spells saved new, saved again and loaded,
// and the store opened, with 0, 800, 8,000 and 80,000 item rows of other
// characters in the file; each beside raw SQL doing the same: the same
// statements the store writes in one transaction, the rows a load needs read
// with prepared statements in one read transaction, and what the store reads
// at opening (the item table's columns, every row of the other tables) after
// the same key derivation. Runs on a copy of the
// file. BM_BENCH_SAVE_SIZES (e.g. "0,800") picks the sizes.
void BenchSave(clsBMDB& shipped) {
    QFileInfo info(shipped.DBPath());
    const QString path = info.dir().filePath(QStringLiteral("bmdat-characters.tlm"));
    QFile::remove(path);
    QFile::copy(shipped.DBPath(), path);
    QList<int> sizes{0, 800, 8000, 80000};
    if (qEnvironmentVariableIsSet("BM_BENCH_SAVE_SIZES")) {
        sizes.clear();
        for (const QString& s : qEnvironmentVariable("BM_BENCH_SAVE_SIZES").split(QLatin1Char(',')))
            sizes << s.toInt();
    }
    std::vector<SizeFigures> all;
    int stored = 0;
    const QString path800 = info.dir().filePath(QStringLiteral("bmdat-characters-800.tlm"));
    for (int others : sizes) {
        {
            Connection c;
            c.Open(path, dbsettings::DatabasePassword());
            Transaction tx(c);
            for (int i = stored; i < others; ++i)
                c.Execute(QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                         "Equiped, Use_Charge) VALUES (?, 101, 1, 1, ?, 0, 0)"),
                          {100000 + i * 3, 1000 + i % 20});
            tx.Commit();
            stored = std::max(stored, others);
        }
        all.push_back(MeasureSize(path, others, others >= 80000 ? 21 : 51));
        if (others == 800) {
            QFile::remove(path800);
            QFile::copy(path, path800);
        }
    }
    std::printf("Characters: 40 items and 10 spells (medians; store ms / raw ms and the ratio, at each count of\n"
                "other characters' item rows in the file; the file's synchronous mode FULL)\n");
    std::printf("  %-9s", "rows");
    for (const auto& s : all) std::printf("  %21d", s.others);
    std::printf("\n");
    Print("open", all, &SizeFigures::open);
    Print("save new", all, &SizeFigures::save);
    Print("re-save", all, &SizeFigures::resave);
    Print("load", all, &SizeFigures::load);
    std::printf("  the same saves with the synchronous mode OFF (no wait for the disk: the work of the store alone)\n");
    Print("save new", all, &SizeFigures::saveOff);
    Print("re-save", all, &SizeFigures::resaveOff);
    std::printf("  the first save after opening the store (it makes the record sets' indexes):");
    for (const auto& s : all) std::printf(" %.2f", s.firstSave);
    std::printf(" ms\n");
    if (!all.empty())
        std::printf("  statements written: new save %lld by the store, %lld raw; re-save %lld by the store, %lld raw\n",
                    static_cast<long long>(all.back().saveWrites), static_cast<long long>(all.back().saveRaw),
                    static_cast<long long>(all.back().resaveWrites), static_cast<long long>(all.back().resaveRaw));
    if (sizes.contains(800) && sizes.contains(80000)) FlatInTurns(path800, path, 51);
    std::printf("\n");
    QFile::remove(path);
    QFile::remove(path800);
}

}  // namespace bench
