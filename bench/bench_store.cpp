// Map builds beside the same reads written by hand, and a character's save,
// load and the store's opening beside what a careful hand would write, as the
// file holds more characters.
#include "bench/benchkit.h"
#include "datastore/bmdb.h"
#include "datastore/filelayer.h"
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
#include <optional>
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

// Passes every call on to the game's own map store and notes it, with the
// loot each random monster was given (the store draws it inside the same
// call), so that the same reads can be replayed as raw keyed queries.
class RecordingStore : public IMapStore {
public:
    struct Call {
        // R rooms, D description, C random monster, L its loot, M monster,
        // I random item, T template
        char kind;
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
        auto m = Game().Create_Monster(l, d);
        if (m)
            for (const auto& item : m->Get_All_Inventory_Item())
                calls.push_back({'L', 1, std::max<Int32>(l, 1), item->PrefixNum(), item->SuffixNum()});
        return m;
    }
    std::shared_ptr<clsMonster> Monster_Get(Int32 n, Int16 l) override {
        calls.push_back({'M', n, l, 0, 0});
        return Game().Monster_Get(n, l);
    }
    std::shared_ptr<clsItem> Create_Item(Int16 lo, Int16 hi, Int16 m, Int16 c) override {
        auto item = Game().Create_Item(lo, hi, m, c);
        calls.push_back({'I', std::max<Int32>(lo, 1), hi, item ? item->PrefixNum() : 1, item ? item->SuffixNum() : 1});
        return item;
    }
    std::shared_ptr<clsItem> Item_Make(Int32 t, Int32 s, Int32 p) override {
        calls.push_back({'T', t, s, p, 0});
        return Game().Item_Make(t, s, p);
    }

private:
    static IMapStore& Game() { return GameMapStore(); }
};

// The queries a careful hand would write for a map build, prepared once: a
// random row is chosen by SQL and only that row is read; a random item
// reads its template, one random attribute for each it carries and the two
// attributes it names with their effects.
struct MapReads {
    // One row of those the condition selects, at a random place among them.
    static QString RandomRow(const QString& columns, const QString& from) {
        return QStringLiteral("SELECT %1 FROM %2 LIMIT 1 OFFSET (SELECT abs(random()) % max(count(*), 1) FROM %2)")
            .arg(columns, from);
    }

    explicit MapReads(sqlite3* db)
        : rooms(db, QStringLiteral("SELECT MAXROOMS FROM Dungeon WHERE Dungeon_Num = ?")),
          desc(db, RandomRow(QStringLiteral("Rooms.Description"),
                              QStringLiteral("Dungeon_Room, Rooms WHERE Dungeon_Room.Room_Num = Rooms.Room_Num AND "
                                             "Dungeon_Num = ?1 AND Room_Type = ?2"))),
          monsters(db, RandomRow(QStringLiteral("Monsters.*"),
                                  QStringLiteral("Monsters, Monster_Dungeon WHERE Monsters.Monster_Num = "
                                                 "Monster_Dungeon.Monster_Num AND Dungeon_Num = ?1 AND NPC = 0"))),
          monster(db, QStringLiteral("SELECT * FROM Monsters WHERE Monster_Num = ?")),
          types(db, RandomRow(QStringLiteral("*"), QStringLiteral("Item_Type WHERE Level >= ?1 AND Level <= ?2"))),
          attributes(db, RandomRow(QStringLiteral("Att_Num"),
                                    QStringLiteral("Attribute WHERE Level >= ?1 AND Level <= ?2"))),
          type(db, QStringLiteral("SELECT * FROM Item_Type WHERE Type_Num = ?")),
          attribute(db, QStringLiteral("SELECT * FROM Attribute WHERE Att_Num = ?")),
          effects(db, QStringLiteral("SELECT Effects.Value, Stat.Stat_Name FROM Effects, Stat "
                                     "WHERE Effects.Stat_Num = Stat.Stat_Num AND Effects.Att_Num = ?")) {}

    void Attribute(Int32 att) {
        attribute.Run({att});
        effects.Run({att});
    }
    void RandomItem(const RecordingStore::Call& call) {
        types.Run({call.a, call.b});
        for (Int32 att : {call.c, call.d})
            if (att != 1) attributes.Run({call.a, call.b});
        Attribute(call.c);
        Attribute(call.d);
    }
    void Replay(const RecordingStore::Call& call) {
        switch (call.kind) {
        case 'R': rooms.Run({call.a}); break;
        case 'D': desc.Run({call.a, call.b}); break;
        case 'C': monsters.Run({call.b}); break;
        case 'M': monster.Run({call.a}); break;
        case 'L':
        case 'I': RandomItem(call); break;
        case 'T':
            type.Run({call.a});
            Attribute(call.b);
            Attribute(call.c);
            break;
        }
    }
    RawStatement rooms, desc, monsters, monster, types, attributes, type, attribute, effects;
};

// The zone the clock's local time is read in, as the figures depend on it.
QString ZoneName() {
    const QByteArray tz = qgetenv("TZ");
    const QString link = QFileInfo(QStringLiteral("/etc/localtime")).symLinkTarget();
    if (qEnvironmentVariableIsSet("TZ")) return QStringLiteral("TZ=") + QString::fromLocal8Bit(tz);
    return QStringLiteral("TZ unset, /etc/localtime ") + (link.isEmpty() ? QStringLiteral("a file") : link);
}

void BenchMaps(clsBMDB& db, const char* title, double goal) {
    // BM_BENCH_STORE_ONLY=characters: the characters' figures alone.
    if (qEnvironmentVariable("BM_BENCH_STORE_ONLY") == QLatin1String("characters")) return;
    std::printf("Map builds, %s (median of 30 builds; store calls, the loot items monsters were given, SQL reads\n"
                "and record-set searches per build; raw = the same rows read by hand in one read transaction:\n"
                "prepared keyed queries, each random row chosen by SQL, loot included; %s)\n",
                title, qPrintable(ZoneName()));
    std::printf("%-8s %6s %9s %7s %6s %9s %9s %9s %7s\n", "dungeon", "rooms", "build ms", "calls", "loot", "sql",
                "searches", "raw ms", "ratio");
    MapReads reads(db.Conn().Handle());
    const auto dungeons = db.Get_All_Dungeon_Num();
    double worst = 0;
    Int32 worstDungeon = 0;
    for (std::size_t i = 1; i < dungeons.size(); ++i) {
        const Int32 d = dungeons[i];
        RecordingStore store;
        SetMapStore(&store);
        std::vector<double> build, raw;
        qint64 sql = 0, searches = 0;
        std::size_t calls = 0, loot = 0;
        for (int run = 0; run < 30; ++run) {
            store.calls.clear();
            const qint64 r0 = db.Conn().Reads(), s0 = db.RecordsetSearches();
            build.push_back(Time([&] { mdlMap::Build_Map(d); }));
            sql = db.Conn().Reads() - r0;
            searches = db.RecordsetSearches() - s0;
            loot = static_cast<std::size_t>(std::count_if(store.calls.begin(), store.calls.end(),
                                                          [](const RecordingStore::Call& c) { return c.kind == 'L'; }));
            calls = store.calls.size() - loot;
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
        if (b / r > worst) {
            worst = b / r;
            worstDungeon = d;
        }
        std::printf("%-8d %6d %9.2f %7zu %6zu %9lld %9lld %9.2f %7.2f\n", d,
                    db.Dungeon_Get_Rooms(static_cast<Int16>(d)), b, calls, loot, static_cast<long long>(sql),
                    static_cast<long long>(searches), r, b / r);
    }
    if (goal > 0)
        std::printf("  goal: each build within %.2fx of its raw reads; the farthest %.2fx (dungeon %d): %s\n", goal,
                    worst, worstDungeon, worst <= goal ? "within the goal" : "OVER THE GOAL");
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

// What every character of the bench carries and knows.
constexpr int kItemsEach = 40;
constexpr int kSpellsEach = 10;

QString Marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

QString InsertPlayerSql() {
    QStringList cols{QStringLiteral("Player_Num")};
    for (const char* c : kPlayerColumns) cols << QString::fromLatin1(c);
    return QStringLiteral("INSERT INTO Player (%1) VALUES (%2)")
        .arg(cols.join(QStringLiteral(", ")), Marks(kPlayerColumnCount + 1));
}

// The statements the store writes for a character, prepared once: the row,
// its new item rows and its spells, inserted or updated.
struct CharacterWrites {
    explicit CharacterWrites(sqlite3* db)
        : insertPlayer(db, InsertPlayerSql()),
          updatePlayer(db, [] {
              QStringList sets;
              for (const char* c : kPlayerColumns) sets << QString::fromLatin1(c) + QStringLiteral(" = ?");
              return QStringLiteral("UPDATE Player SET %1 WHERE rowid = ?").arg(sets.join(QStringLiteral(", ")));
          }()),
          // The store's own insert: it writes nothing over a number another
          // character's row holds.
          insertItem(db, QStringLiteral("INSERT OR IGNORE INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, "
                                        "Player_Num, Equiped, Use_Charge) VALUES (?, ?, ?, ?, ?, ?, ?)")),
          insertSpell(db, QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (?, ?, ?)")),
          updateSpell(db, QStringLiteral("UPDATE player_spells SET Level = ? WHERE rowid = ?")) {}
    RawStatement insertPlayer, updatePlayer, insertItem, insertSpell, updateSpell;
};

// The rows alone: a prepared INSERT of each row's values, nothing read and
// nothing looked up, the least a new character's save must write.
struct LeanWrites {
    explicit LeanWrites(sqlite3* db)
        : insertPlayer(db, InsertPlayerSql()),
          insertItem(db, QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, Player_Num, "
                                        "Equiped, Use_Charge) VALUES (?, ?, ?, ?, ?, ?, ?)")),
          insertSpell(db, QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (?, ?, ?)")) {}
    RawStatement insertPlayer, insertItem, insertSpell;
};

QVariantList PlayerValues(const QString& name, Int16 level) {
    QVariantList v;
    v << name << QStringLiteral("A character of the bench.");
    for (int i = 2; i < kPlayerColumnCount; ++i) v << level;
    return v;
}

// The item templates and the attributes the bench's items carry: the
// shipped weapons, one in four without a prefix, one in two without a suffix.
Int32 BenchType(int i) { return 101 + i % 5; }
Int32 BenchPrefix(int i) { return i % 4 == 0 ? 1 : 2 + i % 30; }
Int32 BenchSuffix(int i) { return i % 2 == 0 ? 1 : 40 + i % 20; }

std::shared_ptr<clsPlayer> MakeCharacter(clsBMDB& db, Int32 firstItem) {
    auto p = std::make_shared<clsPlayer>();
    p->SetPlayerName(QStringLiteral("Bench"));
    p->SetLevel(20);
    for (int i = 0; i < kItemsEach; ++i) {
        auto item = db.Item_Make(BenchType(i), BenchSuffix(i), BenchPrefix(i));
        if (!item) continue;
        item->SetItemNum(firstItem + i);
        p->Add_Inventory_Item(item, true);
    }
    for (Int32 n = 1; n <= kSpellsEach; ++n) {
        auto s = db.Spell_Get(n);
        if (s)
            p->Spells()->Add(s->Effect_Msg(), s->Amount(), s->Effect(), s->SpellNum(), s->Desc(), s->Delay(), 1,
                             s->Spell_Name(), s->Cost(), s->Difficulty(), QString::number(s->SpellNum()));
    }
    return p;
}

// Characters from..to-1 (numbers from 1) as the game stores them: a Player
// row, 40 items with their attributes and 10 known spells each.
void SeedCharacters(const QString& path, int from, int to) {
    Connection c;
    c.Open(path, dbsettings::DatabasePassword());
    Transaction tx(c);
    RawStatement player(c.Handle(), InsertPlayerSql());
    RawStatement item(c.Handle(), QStringLiteral("INSERT INTO Item (Item_Num, Type_Num, Prefix_Num, Suffix_Num, "
                                                 "Player_Num, Equiped, Use_Charge) VALUES (?, ?, ?, ?, ?, ?, 0)"));
    RawStatement spell(c.Handle(),
                       QStringLiteral("INSERT INTO player_spells (Player_Num, Spell_Num, Level) VALUES (?, ?, ?)"));
    for (int k = from; k < to; ++k) {
        const Int32 num = k + 1;
        player.Run(QVariantList{num} + PlayerValues(QStringLiteral("Seed %1").arg(num), static_cast<Int16>(1 + k % 40)));
        for (int i = 0; i < kItemsEach; ++i)
            item.Run({k * kItemsEach + i + 1, BenchType(i + k), BenchPrefix(i + k), BenchSuffix(i + k), num,
                      i < 5 ? -1 : 0});
        for (int s = 1; s <= kSpellsEach; ++s) spell.Run({num, s, 1 + (k + s) % 7});
    }
    tx.Commit();
}

// A careful hand's load: one read transaction of four statements, the
// character's row, its items joined with their templates and both
// attributes, the effects of those attributes with their stats' names, and
// its known spells joined with the spells.
struct JoinedLoad {
    explicit JoinedLoad(sqlite3* db)
        : player(db, QStringLiteral("SELECT rowid, * FROM Player WHERE Player_Num = ?")),
          items(db, QStringLiteral("SELECT Item.rowid, Item.*, t.*, p.*, s.* FROM Item "
                                   "LEFT JOIN Item_Type t ON t.Type_Num = Item.Type_Num "
                                   "LEFT JOIN Attribute p ON p.Att_Num = Item.Prefix_Num "
                                   "LEFT JOIN Attribute s ON s.Att_Num = Item.Suffix_Num "
                                   "WHERE Item.Player_Num = ?1 ORDER BY Item.Item_Num")),
          effects(db, QStringLiteral("SELECT e.Att_Num, e.Value, Stat.Stat_Name FROM Effects e "
                                     "JOIN Stat ON Stat.Stat_Num = e.Stat_Num WHERE e.Att_Num IN "
                                     "(SELECT Prefix_Num FROM Item WHERE Player_Num = ?1 "
                                     "UNION SELECT Suffix_Num FROM Item WHERE Player_Num = ?1)")),
          spells(db, QStringLiteral("SELECT ps.rowid, ps.*, Spells.* FROM player_spells ps "
                                    "LEFT JOIN Spells ON Spells.Spell_Num = ps.Spell_Num WHERE ps.Player_Num = ?1")),
          handle(db) {}
    // The rows read.
    int Run(Int32 num) {
        RawTransaction tx(handle);
        return player.Run({num}) + items.Run({num}) + effects.Run({num}) + spells.Run({num});
    }
    RawStatement player, items, effects, spells;
    sqlite3* handle;
};

// A careful hand's open: the key derived and checked with one read.
void RawOpen(const QString& path) {
    Connection c;
    c.Open(path, dbsettings::DatabasePassword());
}

void StoreOpen(const QString& path) {
    clsBMDB db;
    db.SetDBPath(path);
    db.DBOpen();
}

struct Figure {
    double store = 0, raw = 0;
    double Ratio() const { return raw > 0 ? store / raw : 0.0; }
};

// What reaches the files under the engine: writes to the data file and to
// its journal, the pages a statement copied aside so that it alone could be
// undone, and syncs.
struct DiskCounts {
    qint64 fileWrites = 0, journalWrites = 0, statementCopies = 0, syncs = 0;
    DiskCounts operator-(const DiskCounts& o) const {
        return {fileWrites - o.fileWrites, journalWrites - o.journalWrites, statementCopies - o.statementCopies,
                syncs - o.syncs};
    }
};

class DiskCount : public filelayer::Watcher {
public:
    int Write(const char*, filelayer::FileKind kind, int bytes) override {
        switch (kind) {
        case filelayer::FileKind::Data: ++now.fileWrites; break;
        case filelayer::FileKind::Journal: ++now.journalWrites; break;
        // Each copy is the page's number, then the page.
        case filelayer::FileKind::StatementJournal: now.statementCopies += bytes >= 512 ? 1 : 0; break;
        case filelayer::FileKind::Other: break;
        }
        return 0;
    }
    void Sync(filelayer::FileKind) override { ++now.syncs; }
    DiskCounts now;
};

// The count a DiskWatch keeps.
DiskCount& Disk() {
    static DiskCount count;
    return count;
}

// While it is in place, Disk() counts for every connection opened since it
// was made; the rest of the bench runs without the count.
class DiskWatch {
public:
    DiskWatch() {
        filelayer::Install();
        filelayer::AddWatcher(&Disk());
    }
    ~DiskWatch() { filelayer::RemoveWatcher(&Disk()); }
    DiskWatch(const DiskWatch&) = delete;
    DiskWatch& operator=(const DiskWatch&) = delete;
};

// What a save sent towards the disk: its statements (reads included), the
// pages the engine wrote to the data file, its commits, and the writes and
// syncs that reached the files under the engine.
struct Writing {
    qint64 statements = 0, pages = 0, commits = 0;
    DiskCounts disk;
};

struct SizeFigures {
    int characters = 0;
    Figure open, save, resave, saveOff, resaveOff, load, firstLoad;
    // A new character's save, the first after opening: it makes the indexes the later ones use.
    Figure firstSave, firstSaveOff;
    // The same beside the lean rows (the store's figure over the lean one).
    Figure firstSaveLean, firstSaveLeanOff;
    // What the first save after opening sent towards the disk, with the file's own settings: by the
    // store, by its statements written raw and by the lean rows.
    Writing firstStore, firstRaw, firstLean;
    qint64 saveWrites = 0, saveRaw = 0, resaveWrites = 0, resaveRaw = 0, loadReads = 0;
    // Commits, each a round of the journal's syncs: of a new save, the store's
    // and the raw one's, and of a re-save.
    qint64 saveCommits = 0, saveRawCommits = 0, resaveCommits = 0;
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
void Forget(Connection& c, Int32 num) {
    for (const char* table : {"Player", "Item", "player_spells"})
        c.Execute(QStringLiteral("DELETE FROM %1 WHERE Player_Num = ?").arg(QLatin1String(table)), {num});
}
void Forget(clsBMDB& db, Int32 num) {
    Forget(db.Conn(), num);
    db.Player_Get(num);
}

// The rows the store writes for a new character under its number, as the
// raw statements take them.
struct NewRows {
    NewRows(clsPlayer& p, Int32 num) : row(QVariantList{num} + PlayerValues(p.PlayerName(), p.Level())) {
        for (const auto& item : p.Get_All_Inventory_Item())
            items.push_back({item->ItemNum(), item->TypeNum(), item->PrefixNum(), item->SuffixNum(), num,
                             item->Equiped() != 0 ? -1 : 0, item->Use_Charge()});
        for (Int32 k = 1; k <= p.Spells()->Count(); ++k)
            spells.push_back({num, p.Spells()->Item(k)->SpellNum(), p.Spells()->Item(k)->Level()});
    }
    // Either transaction's statements: one a row, its begin and its commit.
    qint64 Statements() const { return 2 + 1 + static_cast<qint64>(items.size() + spells.size()); }
    void Write(Connection& c, CharacterWrites& writes) const {
        Transaction tx(c);
        writes.insertPlayer.Run(row);
        for (const auto& it : items) writes.insertItem.Run(it);
        for (const auto& sp : spells) writes.insertSpell.Run(sp);
        tx.Commit();
    }
    // The same rows as the lean statements take them, in one plain transaction.
    void WriteLean(sqlite3* db, LeanWrites& lean) const {
        RawTransaction tx(db);
        lean.insertPlayer.Run(row);
        for (const auto& it : items) lean.insertItem.Run(it);
        for (const auto& sp : spells) lean.insertSpell.Run(sp);
    }
    QVariantList row;
    std::vector<QVariantList> items, spells;
};

// What a commit waits for on a connection: its synchronous and journal modes.
QString WriteSettings(Connection& c) {
    const auto setting = [&c](const char* name) {
        const QueryResult r = c.Query(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
        return r.rows.empty() ? QVariant() : r.rows[0][0];
    };
    static const char* const kSynchronous[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    const qlonglong sync = setting("synchronous").toLongLong();
    return QStringLiteral("synchronous %1, journal mode %2")
        .arg(sync >= 0 && sync < 4 ? QLatin1String(kSynchronous[sync]) : QLatin1String("?"),
             setting("journal_mode").toString());
}

// Sets the synchronous mode given; none leaves the one the connection was
// opened with, the game's own.
void Synchronous(Connection& c, const char* sync) {
    if (sync) c.Execute(QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(sync)));
}

// The pages a connection has written to the data file so far.
qint64 PagesWritten(sqlite3* db) {
    int now = 0, most = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &now, &most, 0);
    return now;
}

// What one save sent towards the disk, counted from its start on one connection.
class Counting {
public:
    explicit Counting(Connection& c)
        : c_(c),
          statements_(c.Reads() + c.Writes()),
          pages_(PagesWritten(c.Handle())),
          commits_(c.Commits()),
          disk_(Disk().now) {}
    // With the statements the connection ran itself.
    Writing Done() const { return Done(c_.Reads() + c_.Writes() - statements_); }
    Writing Done(qint64 statements) const {
        return {statements, PagesWritten(c_.Handle()) - pages_, c_.Commits() - commits_, Disk().now - disk_};
    }

private:
    Connection& c_;
    qint64 statements_, pages_, commits_;
    DiskCounts disk_;
};

// A new character saved by a store just opened, beside the same statements
// prepared and written first on a connection just opened, and beside the
// lean rows written first on another, in the synchronous mode given (none:
// the file's own, as the game opens it); the character is taken out again,
// unmeasured, after each.
void FirstSave(const QString& path, const char* sync, Int32* nextItem, SizeFigures* f) {
    const bool own = sync == nullptr;
    std::vector<double> store, raw, lean;
    // The last run is counted, not timed: its connections keep their
    // temporary files on disk, where the pages a statement copies aside are
    // seen (in memory, as the game keeps them, they cost the same work).
    constexpr int kTimed = 11;
    for (int run = 0; run <= kTimed; ++run) {
        const bool counted = run == kTimed;
        const auto measure = [counted](Connection& c, std::vector<double>& times, const std::function<void()>& save) {
            if (counted) c.Execute(QStringLiteral("PRAGMA temp_store = FILE"));
            Counting counting(c);
            const double ms = Time(save);
            if (!counted) times.push_back(ms);
            return counting;
        };
        Int32 num = -1;
        std::optional<NewRows> rows;
        {
            clsBMDB fresh;
            fresh.SetDBPath(path);
            fresh.DBOpen();
            Synchronous(fresh.Conn(), sync);
            GameDB = &fresh;
            auto p = MakeCharacter(fresh, *nextItem);
            *nextItem += kItemsEach;
            const Counting counting = measure(fresh.Conn(), store, [&] { num = fresh.Player_Update(p); });
            if (counted && own) f->firstStore = counting.Done();
            rows.emplace(*p, num);
            Forget(fresh.Conn(), num);
        }
        {
            Connection fresh;
            fresh.Open(path, dbsettings::DatabasePassword());
            Synchronous(fresh, sync);
            const Counting counting = measure(fresh, raw, [&] {
                CharacterWrites writes(fresh.Handle());
                rows->Write(fresh, writes);
            });
            if (counted && own) f->firstRaw = counting.Done(rows->Statements());
            Forget(fresh, num);
        }
        Connection fresh;
        fresh.Open(path, dbsettings::DatabasePassword());
        Synchronous(fresh, sync);
        const Counting counting = measure(fresh, lean, [&] {
            LeanWrites writes(fresh.Handle());
            rows->WriteLean(fresh.Handle(), writes);
        });
        if (counted && own) f->firstLean = counting.Done(rows->Statements());
        Forget(fresh, num);
    }
    (own ? f->firstSave : f->firstSaveOff) = Figure{Median(store), Median(raw)};
    (own ? f->firstSaveLean : f->firstSaveLeanOff) = Figure{Median(store), Median(lean)};
}

SizeFigures MeasureSize(const QString& path, int characters, int runs) {
    SizeFigures f;
    f.characters = characters;
    f.open = InTurns(11, [&] { StoreOpen(path); }, [&] { RawOpen(path); });

    clsBMDB db;
    db.SetDBPath(path);
    db.DBOpen();
    GameDB = &db;
    Connection& c = db.Conn();
    CharacterWrites writes(c.Handle());
    Int32 nextItem = 500000;

    // The file's own settings first, then the synchronous mode OFF.
    for (const char* sync : {static_cast<const char*>(nullptr), "OFF"}) {
        Synchronous(c, sync);
        const bool own = sync == nullptr;
        // A new character: saved by the store, then the same rows written
        // raw; both are taken out again, unmeasured, so the file keeps its size.
        std::vector<double> store, raw;
        for (int run = 0; run < runs; ++run) {
            auto p = MakeCharacter(db, nextItem);
            nextItem += kItemsEach;
            const qint64 w0 = c.Writes(), c0 = c.Commits();
            Int32 num = -1;
            store.push_back(Time([&] { num = db.Player_Update(p); }));
            f.saveWrites = c.Writes() - w0;
            f.saveCommits = c.Commits() - c0;
            Forget(db, num);

            const NewRows rows(*p, num);
            const qint64 r0 = c.Commits();
            raw.push_back(Time([&] { rows.Write(c, writes); }));
            f.saveRaw = rows.Statements();
            f.saveRawCommits = c.Commits() - r0;
            Forget(db, num);
        }
        const double savedStore = Median(store), savedRaw = Median(raw);
        (own ? f.save : f.saveOff) = Figure{savedStore, savedRaw};
        FirstSave(path, sync, &nextItem, &f);
        GameDB = &db;

        // The same character saved again.
        auto p = MakeCharacter(db, nextItem);
        nextItem += kItemsEach;
        const Int32 num = db.Player_Update(p);
        p->SetPlayerNum(num);
        {
            const qint64 w0 = c.Writes(), c0 = c.Commits();
            db.Player_Update(p);
            f.resaveWrites = c.Writes() - w0;
            f.resaveCommits = c.Commits() - c0;
        }
        const QVariantList row = PlayerValues(p->PlayerName(), p->Level()) + QVariantList{num};
        const std::vector<qint64> spellRows = SpellRowids(c, num);
        std::vector<QVariantList> spells;
        for (std::size_t k = 0; k < spellRows.size(); ++k)
            spells.push_back({p->Spells()->Item(static_cast<Int32>(k) + 1)->Level(), spellRows[k]});
        f.resaveRaw = 2 + 1 + static_cast<qint64>(spells.size());
        (own ? f.resave : f.resaveOff) = InTurns(runs, [&] { db.Player_Update(p); }, [&] {
            Transaction tx(c);
            writes.updatePlayer.Run(row);
            for (const auto& sp : spells) writes.updateSpell.Run(sp);
            tx.Commit();
        });
        if (own) {
            Forget(db, num);
            continue;
        }
        // And loaded.
        JoinedLoad load(c.Handle());
        if (load.Run(num) < 1 + kItemsEach + kSpellsEach) std::printf("  (the joined read missed rows)\n");
        {
            const qint64 r0 = c.Reads();
            db.Player_Get(num);
            f.loadReads = c.Reads() - r0;
        }
        f.load = InTurns(runs, [&] { db.Player_Get(num); }, [&] { load.Run(num); });
        // The first load after opening, beside the joined read prepared and
        // run first on a connection just opened: nothing read before.
        {
            std::vector<double> first, firstRaw;
            for (int run = 0; run < 11; ++run) {
                {
                    clsBMDB fresh;
                    fresh.SetDBPath(path);
                    fresh.DBOpen();
                    GameDB = &fresh;
                    first.push_back(Time([&] { fresh.Player_Get(num); }));
                }
                Connection fresh;
                fresh.Open(path, dbsettings::DatabasePassword());
                firstRaw.push_back(Time([&] { JoinedLoad(fresh.Handle()).Run(num); }));
            }
            GameDB = &db;
            f.firstLoad = {Median(first), Median(firstRaw)};
        }
        Forget(db, num);
    }
    GameDB = nullptr;
    return f;
}

void Print(const char* what, const std::vector<SizeFigures>& all, Figure SizeFigures::*fig) {
    std::printf("  %-9s", what);
    for (const auto& s : all) {
        const Figure& f = s.*fig;
        std::printf("  %7.2f/%6.2f %5.2fx", f.store, f.raw, f.Ratio());
    }
    std::printf("\n");
}

const char* Verdict(bool within) { return within ? "within the goal" : "OVER THE GOAL"; }

// The store's opening and a character's save, re-save and load on the file
// with the fewest and with the most characters, taken in turns so that both
// see the same state of a loaded machine: how much of the store's work grows
// with the characters the file holds.
double FlatInTurns(const QString& small, int smallCount, const QString& large, int largeCount, int runs) {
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
            if (run < 21) side.open.push_back(Time([&] { StoreOpen(side.path); }));
            auto p = MakeCharacter(side.db, nextItem);
            nextItem += kItemsEach;
            Int32 num = -1;
            side.save.push_back(Time([&] { num = side.db.Player_Update(p); }));
            p->SetPlayerNum(num);
            side.resave.push_back(Time([&] { side.db.Player_Update(p); }));
            side.load.push_back(Time([&] { side.db.Player_Get(num); }));
            Forget(side.db, num);
        }
    GameDB = nullptr;
    const auto ratio = [&](std::vector<double> Side::*v) { return Median(sides[1].*v) / Median(sides[0].*v); };
    std::printf("  in turns on the file with %d and with %d characters (%d/%d, the file's own settings): open %.2fx, "
                "save new %.2fx, re-save %.2fx, load %.2fx\n",
                smallCount, largeCount, largeCount, smallCount, ratio(&Side::open), ratio(&Side::save),
                ratio(&Side::resave), ratio(&Side::load));
    return ratio(&Side::open);
}

}  // namespace

// A character with 40 items and 10 spells saved new (also as the first save
// of a store just opened), saved again and loaded, and the store opened,
// with 1, 20, 200 and 2,000 characters in the file (each a Player row, 40
// items and 10 known spells); each beside what a
// careful hand would do: the same statements the store writes in one
// transaction on the same file with its own settings (the synchronous and
// journal modes the game's connection opens it with), a load's rows read
// in one read transaction of four joined statements, and an open that
// derives the key and checks it with one read; the first save after opening
// also beside the lean rows, with what each side sent towards the disk. Runs
// on a copy of the file. BM_BENCH_SAVE_SIZES (e.g. "1,20") picks the counts
// of characters.
void BenchSave(clsBMDB& shipped) {
    if (qEnvironmentVariable("BM_BENCH_STORE_ONLY") == QLatin1String("maps")) return;
    constexpr double kOpenGoal = 1.2, kFlatOpenGoal = 1.2, kLoadGoal = 1.5, kSaveGoal = 1.5;
    // Every connection opened from here on counts what it sends to the disk.
    const DiskWatch watch;
    QFileInfo info(shipped.DBPath());
    const QString path = info.dir().filePath(QStringLiteral("bmdat-characters.tlm"));
    QFile::remove(path);
    CopyFile(shipped.DBPath(), path);
    QList<int> sizes{1, 20, 200, 2000};
    if (qEnvironmentVariableIsSet("BM_BENCH_SAVE_SIZES")) {
        sizes.clear();
        for (const QString& s : qEnvironmentVariable("BM_BENCH_SAVE_SIZES").split(QLatin1Char(',')))
            if (s.toInt() > 0) sizes << s.toInt();
        std::sort(sizes.begin(), sizes.end());
    }
    if (sizes.isEmpty()) return;
    std::vector<SizeFigures> all;
    int stored = 0;
    const QString smallest = info.dir().filePath(QStringLiteral("bmdat-characters-fewest.tlm"));
    for (int characters : sizes) {
        if (characters > stored) SeedCharacters(path, stored, characters);
        stored = std::max(stored, characters);
        all.push_back(MeasureSize(path, characters, characters >= 2000 ? 21 : 51));
        if (all.size() == 1) {
            QFile::remove(smallest);
            CopyFile(path, smallest);
        }
    }
    // The settings a commit waits by, as the game's connection opens the file;
    // the raw saves run with the same ones.
    const QString settings = [&path] {
        Connection c;
        c.Open(path, dbsettings::DatabasePassword());
        return WriteSettings(c);
    }();
    std::printf("Characters: 40 items and 10 spells (medians; store ms / careful ms and the ratio, at each count of\n"
                "characters in the file, each with 40 items and 10 spells; careful: an open derives the key and\n"
                "checks it with one read, a load reads the character's rows in four joined statements, a save\n"
                "writes the store's own statements in one raw transaction; both sides with the file's own\n"
                "settings as the game opens it: %s)\n",
                qPrintable(settings));
    std::printf("  %-9s", "characters");
    for (const auto& s : all) std::printf("  %20d", s.characters);
    std::printf("\n");
    Print("open", all, &SizeFigures::open);
    Print("save new", all, &SizeFigures::save);
    Print("1st save", all, &SizeFigures::firstSave);
    Print("1st/lean", all, &SizeFigures::firstSaveLean);
    Print("re-save", all, &SizeFigures::resave);
    Print("load", all, &SizeFigures::load);
    Print("1st load", all, &SizeFigures::firstLoad);
    std::printf("  the same saves with the synchronous mode OFF (no wait for the disk: the work alone, no goal)\n");
    Print("save new", all, &SizeFigures::saveOff);
    Print("1st save", all, &SizeFigures::firstSaveOff);
    Print("1st/lean", all, &SizeFigures::firstSaveLeanOff);
    Print("re-save", all, &SizeFigures::resaveOff);
    const SizeFigures& most = all.back();
    std::printf("  statements: new save %lld written by the store, %lld raw; re-save %lld by the store, %lld raw; "
                "load %lld read by the store, 4 careful\n",
                static_cast<long long>(most.saveWrites), static_cast<long long>(most.saveRaw),
                static_cast<long long>(most.resaveWrites), static_cast<long long>(most.resaveRaw),
                static_cast<long long>(most.loadReads));
    std::printf("  commits (each a round of the journal's syncs): new save %lld by the store, %lld raw; re-save %lld by "
                "the store\n",
                static_cast<long long>(most.saveCommits), static_cast<long long>(most.saveRawCommits),
                static_cast<long long>(most.resaveCommits));
    std::printf("  the first save after opening, with %d characters: its statements and commits, the data-file pages\n"
                "  the engine wrote, the writes to the file and to its journal, the pages its statements copied aside\n"
                "  to be undone alone, and the syncs\n",
                most.characters);
    for (const auto& [what, w] : {std::pair<const char*, const Writing*>{"the store", &most.firstStore},
                                  {"its statements raw", &most.firstRaw},
                                  {"the lean rows", &most.firstLean}})
        std::printf("    %-19s %3lld statements, %lld commit, %3lld pages, %3lld + %3lld writes, %3lld copied aside, "
                    "%lld syncs\n",
                    what, static_cast<long long>(w->statements), static_cast<long long>(w->commits),
                    static_cast<long long>(w->pages), static_cast<long long>(w->disk.fileWrites),
                    static_cast<long long>(w->disk.journalWrites), static_cast<long long>(w->disk.statementCopies),
                    static_cast<long long>(w->disk.syncs));
    double loadWorst = 0;
    for (const auto& s : all) loadWorst = std::max({loadWorst, s.load.Ratio(), s.firstLoad.Ratio()});
    std::printf("  goal: the open with %d characters within %.2fx of the careful open: %.2fx, %s\n", most.characters,
                kOpenGoal, most.open.Ratio(), Verdict(most.open.Ratio() <= kOpenGoal));
    std::printf("  goal: each load (the first after opening too) within %.2fx of the careful load: the farthest %.2fx, "
                "%s\n",
                kLoadGoal, loadWorst, Verdict(loadWorst <= kLoadGoal));
    // Against the raw transaction with the file's own settings: what a save
    // waits for the disk counts, as the player waits for it too.
    double saveWorst = 0;
    for (const auto& s : all) saveWorst = std::max({saveWorst, s.save.Ratio(), s.firstSave.Ratio()});
    std::printf("  goal: each new character's save (the first after opening too) within %.2fx of one raw transaction "
                "of its statements, both with the file's own settings: the farthest %.2fx, %s\n",
                kSaveGoal, saveWorst, Verdict(saveWorst <= kSaveGoal));
    double leanWorst = 0;
    for (const auto& s : all) leanWorst = std::max(leanWorst, s.firstSaveLean.Ratio());
    std::printf("  goal: the first save after opening within %.2fx of the lean rows (one transaction of prepared "
                "INSERTs of the rows alone), both with the file's own settings: the farthest %.2fx, %s\n",
                kSaveGoal, leanWorst, Verdict(leanWorst <= kSaveGoal));
    if (all.size() >= 2) {
        const double flat = FlatInTurns(smallest, all.front().characters, path, most.characters, 51);
        std::printf("  goal: the open with %d characters within %.2fx of the open with %d: %.2fx, %s\n",
                    most.characters, kFlatOpenGoal, all.front().characters, flat, Verdict(flat <= kFlatOpenGoal));
    }
    std::printf("\n");
    QFile::remove(path);
    QFile::remove(smallest);
}

}  // namespace bench
