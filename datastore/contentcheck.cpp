#include "datastore/contentcheck.h"

#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "datastore/schema.h"
#include "model/bonus.h"
#include "model/contentrows.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/monsterlevels.h"
#include "model/npccodes.h"
#include "model/variantconv.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>
#include <QStringList>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

namespace contentcheck {
namespace {

// The rules the column types do not say.
enum class RuleKind {
    Codes,  // the value lies within lo to hi; a Null reads as 0, as the readers take it
    Grows,  // the value times `growth` of the row's level lies within lo to hi (a monster's figures and what it gives)
    Names,  // the value is the key of a row of `target`; a Null names nothing
    OneOf,  // the value is one `holds` says yes to (a story event)
    NoBar,  // the text holds no "|": the game lists such names with "|" between them
};

struct Rule {
    const char* table;
    const char* column;
    RuleKind kind;
    double lo = 0, hi = 0;
    double (*growth)(double level) = nullptr;
    const char* target = nullptr;
    const char* targetColumn = nullptr;
    // The rule holds only in rows whose `when` column holds `whenValue`.
    const char* when = nullptr;
    qint64 whenValue = 0;
    // An amount (what is paid or worth) rather than a code: what it is. A
    // growing amount is held to its bounds as it is, where a figure is
    // first rounded as the store rounds it into its field.
    const char* as = nullptr;
    bool (*holds)(qint64 value) = nullptr;
};

Rule Codes(const char* table, const char* column, double lo, double hi, const char* as = nullptr) {
    Rule r{table, column, RuleKind::Codes, lo, hi};
    r.as = as;
    return r;
}
// A figure held to its field's range.
Rule Grows(const char* column, double (*growth)(double level), ColumnKind field) {
    const bool small = field == ColumnKind::Whole16;
    return {"Monsters", column, RuleKind::Grows, small ? -32768.0 : -2147483648.0, small ? 32767.0 : 2147483647.0,
            growth};
}
// What a monster gives, held to what one payment may be.
Rule Gives(const char* column, double (*growth)(double level), const char* as) {
    Rule r{"Monsters", column, RuleKind::Grows, 0, rules::kMostOnePayment, growth};
    r.as = as;
    return r;
}
Rule Names(const char* table, const char* column, const char* target, const char* targetColumn) {
    Rule r{table, column, RuleKind::Names};
    r.target = target;
    r.targetColumn = targetColumn;
    return r;
}
Rule OneOf(const char* table, const char* column, bool (*holds)(qint64), const char* as) {
    Rule r{table, column, RuleKind::OneOf};
    r.holds = holds;
    r.as = as;
    return r;
}
Rule NoBar(const char* table, const char* column) { return {table, column, RuleKind::NoBar}; }
Rule When(Rule r, const char* column, qint64 value) {
    r.when = column;
    r.whenValue = value;
    return r;
}

// The rules of the named characters' scripts, from their codes' one home.
std::vector<Rule> ScriptRules() {
    std::vector<Rule> out;
    const auto only = [](Rule r, Int32 action) {
        return action == 0 ? r : When(r, npccodes::kActionColumn, action);
    };
    for (const npccodes::Reference& n : npccodes::kReferences)
        out.push_back(only(Names(n.table, n.column, n.target, n.targetColumn), n.onlyFor));
    for (const npccodes::Coded* c : npccodes::kCoded)
        out.push_back(only(Codes(c->table, c->column, c->lo, c->hi), c->onlyFor));
    for (const npccodes::Coded& c : npccodes::kPays)
        out.push_back(only(Codes(c.table, c.column, c.lo, c.hi, c.as), c.onlyFor));
    out.push_back(only(OneOf("NPC_Step", "Number", npccodes::IsStoryEvent, "story event"), npccodes::Event));
    return out;
}

// How the monster generation multiplies a figure of a monster made at a
// level (datastore/bmdb_monsters.cpp): by the level; gold up to 1.75 times
// the level; experience by the level's factor and a quarter more for a
// monster made by number.
double ByLevel(double level) { return level; }
double GoldAt(double level) { return 1.75 * level; }
double ExpAt(double level) { return clsBMDB::Exp_Modifier(static_cast<Int16>(level)) * 1.25; }

// The highest level the game may make a monster row at: any row may be
// called up by a script at up to rules::kHighestMonsterLevel, which is above
// every random monster, and the code makes some rows higher.
Int16 HighestLevel(Int32 row) { return std::max(rules::kHighestMonsterLevel, monsterlevels::LevelOf(row)); }
static_assert(monsterlevels::HighestRandomLevel(LastDungeon - 1) <= rules::kHighestMonsterLevel);

const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> all{
            Names("Item_Type", "Cat_Num", "Item_Category", "Cat_Num"),
            Names("Item_Type", "Prefix", "Attribute", "Att_Num"),
            Names("Item_Type", "suffix", "Attribute", "Att_Num"),
            Codes("Item_Type", "Worth", 0, rules::kMostOnePayment, "an item's worth"),
            NoBar("Item_Category", "Cat_Name"),
            Codes("Attribute", "Worth", 0, rules::kMostOnePayment, "an attribute's worth"),
            Names("Effects", "Att_Num", "Attribute", "Att_Num"),
            Names("Effects", "Stat_Num", "Stat", "Stat_Num"),
            Grows("AC", ByLevel, ColumnKind::Whole16),
            Grows("Attack", ByLevel, ColumnKind::Whole16),
            Grows("Damage", ByLevel, ColumnKind::Whole16),
            Grows("Amount", ByLevel, ColumnKind::Whole16),
            Grows("HP", ByLevel, ColumnKind::Whole32),
            Gives("Gold", GoldAt, "a monster's gold"),
            Gives("Exp", ExpAt, "a monster's experience"),
            Names("Monster_Dungeon", "Monster_Num", "Monsters", "Monster_Num"),
            Names("Monster_Dungeon", "Dungeon_Num", "Dungeon", "Dungeon_Num"),
            Codes("Rooms", "Room_Type", 1, 5),
            Names("Dungeon_Room", "Dungeon_Num", "Dungeon", "Dungeon_Num"),
            Names("Dungeon_Room", "Room_Num", "Rooms", "Room_Num"),
        };
        const std::vector<Rule> scripts = ScriptRules();
        all.insert(all.end(), scripts.begin(), scripts.end());
        return all;
    }();
    return rules;
}

QString Shown(const QVariant& v) {
    QString s = conv::IsNull(v) ? QStringLiteral("Null") : v.toString();
    if (s.size() > 40) s = s.left(37) + QStringLiteral("...");
    return s;
}

QString Needed(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Whole16:
    case ColumnKind::Whole32: return QStringLiteral("a whole number");
    case ColumnKind::Boolean: return QStringLiteral("True or False");
    case ColumnKind::Number: return QStringLiteral("a number");
    case ColumnKind::Text: break;
    }
    return QStringLiteral("a text");
}

QString RangeOf(ColumnKind kind) {
    return kind == ColumnKind::Whole16 ? QStringLiteral("-32768 to 32767")
                                       : QStringLiteral("-2147483648 to 2147483647");
}

// The story events the game has, runs of numbers joined: "101 to 114".
QString StoryEventsText() {
    QStringList parts;
    const auto& events = npccodes::kStoryEvents;
    const std::size_t n = std::size(events);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j + 1 < n && events[j + 1] == events[j] + 1) ++j;
        parts << (j - i >= 2 ? QStringLiteral("%1 to %2").arg(events[i]).arg(events[j])
                             : QString::number(events[i]));
        if (j - i == 1) parts << QString::number(events[j]);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Reads the cell as the game reads a value of its column; the error of a
// value it cannot read.
void Read(const ColumnDef& c, const QVariant& v) {
    switch (c.kind) {
    case ColumnKind::Whole16: conv::CInt(v); return;
    case ColumnKind::Whole32: conv::CLng(v); return;
    case ColumnKind::Boolean: conv::CBool(v); return;
    case ColumnKind::Number:
        if (!std::isfinite(conv::ToDouble(v))) throw BMError::Overflow();
        return;
    case ColumnKind::Text: conv::CStr(v); return;
    }
}

bool Blank(const QVariant& v) { return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty(); }

// What is wrong with a cell of the column, if anything.
std::optional<QString> CellFault(const ColumnDef& c, const QVariant& v) {
    const auto empty = [&c] { return QStringLiteral("is empty, where the game needs %1").arg(Needed(c.kind)); };
    if (conv::IsNull(v)) {
        if (c.nullable) return std::nullopt;
        return empty();
    }
    // A text column that must hold a value holds words: an empty name or
    // description is as good as none.
    if (c.kind == ColumnKind::Text) {
        if (!c.nullable && Blank(v)) return empty();
        const int most = MostCharacters(c.use);
        const qsizetype length = v.toString().size();
        if (most > 0 && length > most)
            return QStringLiteral("holds a text of %1 characters, beyond %2, the most %3 may have")
                .arg(length)
                .arg(most)
                .arg(TextUseWords(c.use));
        return std::nullopt;
    }
    if (Blank(v)) return empty();
    try {
        Read(c, v);
        return std::nullopt;
    } catch (const BMError& e) {
        if (e.Number() == ErrNum::Overflow) {
            if (c.kind == ColumnKind::Number)
                return QStringLiteral("holds %1, which is no number the game can use").arg(Shown(v));
            return QStringLiteral("holds %1, beyond %2, the range the game reads it in").arg(Shown(v), RangeOf(c.kind));
        }
        return QStringLiteral("holds the text \"%1\", where the game needs %2").arg(Shown(v), Needed(c.kind));
    }
}

// The cell against one rule, once every cell reads as its type; a figure
// that grows, at the level its row is made at.
std::optional<QString> RuleFault(const Rule& r, const QVariant& v, const QSet<qint64>& keys, Int16 level = 0) {
    switch (r.kind) {
    case RuleKind::Codes: {
        const double d = conv::IsNull(v) ? 0.0 : conv::ToDouble(v);
        if (d >= r.lo && d <= r.hi) return std::nullopt;
        const QString held = conv::IsNull(v) ? QStringLiteral("nothing") : Shown(v);
        if (r.as)
            return QStringLiteral("holds %1, where the game takes only %2 to %3 as %4")
                .arg(held)
                .arg(static_cast<qint64>(r.lo))
                .arg(static_cast<qint64>(r.hi))
                .arg(QLatin1String(r.as));
        return QStringLiteral("holds %1, where the game knows only %2 to %3")
            .arg(held)
            .arg(static_cast<qint64>(r.lo))
            .arg(static_cast<qint64>(r.hi));
    }
    case RuleKind::Grows: {
        const double grown = conv::ToDouble(v) * r.growth(level);
        const double held = r.as ? grown : num::RoundHalfEven(grown);
        if (held >= r.lo && held <= r.hi) return std::nullopt;
        const QString bounds = QStringLiteral("%1 to %2").arg(static_cast<qint64>(r.lo)).arg(static_cast<qint64>(r.hi));
        if (r.as)
            return QStringLiteral("holds %1, too %2: a monster made at level %3 would give %4, where the game takes "
                                  "only %5 as %6")
                .arg(Shown(v), grown < 0 ? QStringLiteral("small") : QStringLiteral("large"))
                .arg(level)
                .arg(grown, 0, 'f', 0)
                .arg(bounds, QLatin1String(r.as));
        return QStringLiteral("holds %1, too large: a monster made at level %2 would have %3, beyond %4, the range the "
                              "game keeps it in")
            .arg(Shown(v))
            .arg(level)
            .arg(grown, 0, 'f', 0)
            .arg(bounds);
    }
    case RuleKind::Names: {
        if (conv::IsNull(v) || keys.contains(conv::CLng(v))) return std::nullopt;
        return QStringLiteral("holds %1, which names no row of %2 (its %3)")
            .arg(Shown(v), QLatin1String(r.target), QLatin1String(r.targetColumn));
    }
    case RuleKind::OneOf: {
        if (!conv::IsNull(v) && r.holds(conv::CLng(v))) return std::nullopt;
        return QStringLiteral("holds %1, which is no %2 the game has (%3)")
            .arg(conv::IsNull(v) ? QStringLiteral("nothing") : Shown(v), QLatin1String(r.as), StoryEventsText());
    }
    case RuleKind::NoBar: {
        const QString text = conv::CStr(v);
        if (!text.contains(QLatin1Char('|'))) return std::nullopt;
        return QStringLiteral("holds the text \"%1\", with a \"|\": the game lists these names with \"|\" "
                              "between them, so a name holds none")
            .arg(Shown(v));
    }
    }
    return std::nullopt;
}

// A statement on the open file, read row by row as the engine holds it:
// most cells are judged without being copied into the program.
class Statement {
public:
    Statement(Connection& c, const QString& sql) : c_(c) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(c.Handle(), text.constData(), static_cast<int>(text.size()), &st_, nullptr) != SQLITE_OK)
            throw c.LastError();
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Next() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw c_.LastError();
        return false;
    }
    int Type(int i) const { return sqlite3_column_type(st_, i); }
    // The cell's length in the engine's bytes (UTF-8 for a text): never
    // fewer than the characters it reads as.
    int Bytes(int i) const { return sqlite3_column_bytes(st_, i); }
    qint64 Whole(int i) const { return sqlite3_column_int64(st_, i); }
    double Real(int i) const { return sqlite3_column_double(st_, i); }
    // The cell as the data store reads it (datastore/connection.cpp).
    QVariant Value(int i) const {
        switch (Type(i)) {
        case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(Whole(i)));
        case SQLITE_FLOAT: return QVariant(Real(i));
        case SQLITE_NULL: return QVariant();
        default:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)),
                                              sqlite3_column_bytes(st_, i)));
        }
    }
    // True when the text cell starts with a letter, a digit or a sign after
    // blanks: a value the game reads as words. False where it must be looked
    // at as the game reads it (empty, or anything but plain ASCII first).
    bool PlainWords(int i) const {
        const unsigned char* p = sqlite3_column_text(st_, i);
        for (; p && *p; ++p) {
            if (*p >= 0x80) return false;
            if (*p != ' ' && (*p < '\t' || *p > '\r')) return true;
        }
        return false;
    }

private:
    Connection& c_;
    sqlite3_stmt* st_ = nullptr;
};

// True when the cell surely reads as its column's type, judged on what the
// engine holds; false where it must be judged as the game reads it.
bool SurelySound(const ColumnDef& c, const Statement& s, int i) {
    switch (s.Type(i)) {
    case SQLITE_NULL: return c.nullable;
    case SQLITE_INTEGER: {
        const qint64 v = s.Whole(i);
        if (c.kind == ColumnKind::Whole16) return v >= -32768 && v <= 32767;
        if (c.kind == ColumnKind::Whole32) return v >= -2147483648LL && v <= 2147483647LL;
        return true;
    }
    case SQLITE_FLOAT: return c.kind == ColumnKind::Number && std::isfinite(s.Real(i));
    case SQLITE_TEXT:
        return c.kind == ColumnKind::Text && (c.nullable || s.PlainWords(i)) &&
               (MostCharacters(c.use) == 0 || s.Bytes(i) <= MostCharacters(c.use));
    default: return false;
    }
}

// A rule with the places of the cells it reads in the table's statement.
struct RuleAt {
    const Rule* rule;
    int column;
    int when;  // 0 when the rule holds in every row
};

// A cell that names a row of another table, judged once every table is read.
struct Reference {
    const Rule* rule;
    const TableDef* table;
    qint64 rowid;
    int place;
    qint64 value;
};

QString Quoted(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

// The rowid, then the table's columns in the schema's order.
QString Select(const TableDef& t) {
    QStringList columns{QStringLiteral("rowid")};
    for (const ColumnDef& c : t.columns) columns << Quoted(c.name);
    return QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), Quoted(t.name));
}

// The place of a column in the statement Select makes.
int IndexOf(const TableDef& t, const QString& column) {
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name.compare(column, Qt::CaseInsensitive) == 0) return static_cast<int>(i) + 1;
    return -1;
}

class Checker {
public:
    Checker(Connection& c, const Needs& needs) : c_(c), needs_(needs) {
        // The columns whose values the later checks look rows up by: the
        // keys that rules and needs name, and what the dungeons', the
        // items' and the steps' checks read.
        for (const Rule& r : contentcheck::Rules())
            if (r.kind == RuleKind::Names)
                kept_.insert(Id(QString::fromLatin1(r.target), QString::fromLatin1(r.targetColumn)));
        for (const NeededRow& n : needs_.rows) kept_.insert(Id(n.table, n.column));
        for (const auto& [table, column] : kDungeonColumns)
            kept_.insert(Id(QString::fromLatin1(table), QString::fromLatin1(column)));
        for (const auto& [table, column] : kItemColumns)
            kept_.insert(Id(QString::fromLatin1(table), QString::fromLatin1(column)));
    }

    std::vector<Fault> Run() {
        for (const TableDef& t : schema::Tables()) {
            if (t.characterTable) continue;
            Pass(t);
        }
        // A row the game needs is told before the cells that name it.
        MissingRows();
        References();
        ItemFaults();
        StepFaults();
        DungeonFaults();
        return std::move(faults_);
    }

private:
    static QString Id(const QString& table, const QString& column) {
        return (table + QLatin1Char('.') + column).toLower();
    }
    static constexpr std::pair<const char*, const char*> kDungeonColumns[] = {
        {"Dungeon", "Dungeon_Num"}, {"Dungeon", "MAXROOMS"},         {"Rooms", "Room_Num"},
        {"Rooms", "Room_Type"},     {"Dungeon_Room", "Dungeon_Num"}, {"Dungeon_Room", "Room_Num"}};
    static constexpr std::pair<const char*, const char*> kItemColumns[] = {
        {"Item_Type", "Type_Num"}, {"Item_Type", "Worth"},    {"Attribute", "Att_Num"}, {"Attribute", "Worth"},
        {"Effects", "Att_Num"},    {"Effects", "Stat_Num"},   {"Effects", "Value"}};

    void Add(Fault f) { faults_.push_back(std::move(f)); }

    // Every cell of the table as its column's type, then the row's codes and
    // figures; the cells that name rows, the kept columns and the damaged
    // cells of each row are noted. A row with a damaged cell is judged no
    // further: its other cells are still told, and the checks that follow
    // leave it out, but its sound cells still serve them where they judge
    // other rows (the keys it holds, the stages it asks for, a room's type).
    void Pass(const TableDef& t) {
        QSet<QString> held;
        for (const auto& r : c_.Query(QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(t.name))).rows)
            held.insert(r[1].toString().toLower());
        bool whole = true;
        for (const ColumnDef& c : t.columns)
            if (!held.contains(c.name.toLower())) {
                Add(Fault{t.name, 0, QString(), c.name, QString()});
                whole = false;
            }
        if (!whole) return;
        TableRows& rows = rows_[t.name.toLower()];
        rows.read = true;
        // The codes and figures are judged row by row; the cells that name a
        // row elsewhere once every table is read.
        std::vector<RuleAt> rowRules, names;
        for (const Rule& r : contentcheck::Rules()) {
            if (t.name != QLatin1String(r.table)) continue;
            const RuleAt at{&r, IndexOf(t, QString::fromLatin1(r.column)),
                            r.when ? IndexOf(t, QString::fromLatin1(r.when)) : 0};
            (r.kind == RuleKind::Names ? names : rowRules).push_back(at);
        }
        struct Kept {
            int at;
            std::vector<qint64>* values;
        };
        std::vector<Kept> kept;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const QString id = Id(t.name, t.columns[i].name);
            if (kept_.contains(id)) kept.push_back({static_cast<int>(i) + 1, &columns_[id]});
        }

        const int keyAt = t.key.isEmpty() ? 0 : IndexOf(t, t.key);
        const bool grows = std::any_of(rowRules.begin(), rowRules.end(),
                                       [](const RuleAt& r) { return r.rule->kind == RuleKind::Grows; });
        std::vector<char> bad(t.columns.size() + 1);
        Statement s(c_, Select(t) + QStringLiteral(" ORDER BY rowid"));
        for (int place = 1; s.Next(); ++place) {
            std::fill(bad.begin(), bad.end(), 0);
            bool sound = true;
            const auto fault = [&](int at, const QString& column, const QString& what) {
                Add(Fault{t.name, place, KeyOf(t, s), column, what, s.Whole(0)});
                bad[static_cast<std::size_t>(at)] = 1;
                sound = false;
            };
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                const int at = static_cast<int>(i) + 1;
                if (SurelySound(t.columns[i], s, at)) continue;
                if (auto what = CellFault(t.columns[i], s.Value(at))) fault(at, t.columns[i].name, *what);
            }
            const bool keySound = keyAt == 0 || !bad[static_cast<std::size_t>(keyAt)];
            // The level the row's monster is made at, at the highest.
            const Int16 highest = grows && keySound ? HighestLevel(conv::CLng(s.Value(keyAt))) : 0;
            const auto readable = [&](const RuleAt& r) {
                return !bad[static_cast<std::size_t>(r.column)] && (r.when == 0 || !bad[static_cast<std::size_t>(r.when)]);
            };
            for (const RuleAt& r : rowRules) {
                const bool grown = r.rule->kind == RuleKind::Grows;
                if (!readable(r) || (grown && !keySound) || !Applies(r, s)) continue;
                const Int16 level = grown ? highest : 0;
                if (SurelyKept(*r.rule, s, r.column, level)) continue;
                if (auto what = RuleFault(*r.rule, s.Value(r.column), {}, level))
                    fault(r.column, QString::fromLatin1(r.rule->column), *what);
            }
            for (const RuleAt& r : names)
                if (readable(r) && s.Type(r.column) != SQLITE_NULL && Applies(r, s))
                    refs_.push_back({r.rule, &t, s.Whole(0), place, WholeAt(s, r.column)});
            rows.rowids.push_back(s.Whole(0));
            rows.places.push_back(place);
            for (const Kept& k : kept)
                k.values->push_back(bad[static_cast<std::size_t>(k.at)] ? 0 : WholeAt(s, k.at));
            if (sound) continue;
            QSet<QString>& damaged = rows.bad[s.Whole(0)];
            for (std::size_t i = 0; i < t.columns.size(); ++i)
                if (bad[i + 1]) damaged.insert(t.columns[i].name.toLower());
        }
    }

    static bool Applies(const RuleAt& r, const Statement& s) {
        if (r.when == 0) return true;
        return s.Type(r.when) != SQLITE_NULL && WholeAt(s, r.when) == r.rule->whenValue;
    }
    // A cell that reads as a whole number (the cell has passed its type; a
    // Null, where the column may hold one, reads as 0).
    static qint64 WholeAt(const Statement& s, int i) {
        switch (s.Type(i)) {
        case SQLITE_INTEGER: return s.Whole(i);
        case SQLITE_NULL: return 0;
        default: return conv::CLng(s.Value(i));
        }
    }
    // True when a whole number the engine holds surely keeps the rule of
    // codes or growth; anything else is judged as the game reads it.
    static bool SurelyKept(const Rule& r, const Statement& s, int i, Int16 level) {
        if (s.Type(i) != SQLITE_INTEGER) return false;
        const double v = static_cast<double>(s.Whole(i));
        switch (r.kind) {
        case RuleKind::Codes: return v >= r.lo && v <= r.hi;
        case RuleKind::Grows: {
            const double grown = v * r.growth(level);
            return grown >= r.lo && grown <= r.hi;
        }
        default: return false;
        }
    }

    // How the row is known: its key, or its first two columns where the
    // table has none.
    static QString KeyOf(const TableDef& t, const Statement& s) {
        if (!t.key.isEmpty()) return t.key + QLatin1Char(' ') + Shown(s.Value(IndexOf(t, t.key)));
        QStringList parts;
        for (std::size_t i = 0; i < std::min<std::size_t>(2, t.columns.size()); ++i)
            parts << t.columns[i].name + QLatin1Char(' ') + Shown(s.Value(static_cast<int>(i) + 1));
        return parts.join(QStringLiteral(", "));
    }

    // Every row of a table in rowid order, as the checks after the cells'
    // go by (the kept columns hold their values in the same order, 0 in a
    // damaged cell), and the damaged cells of the rows that have any.
    struct TableRows {
        bool read = false;  // it has every column the game reads
        std::vector<qint64> rowids;
        std::vector<int> places;
        QHash<qint64, QSet<QString>> bad;  // by rowid: the columns of its damaged cells, in small letters

        // True when none of the row's cells in the columns is damaged; with
        // no column named, when none of its cells is.
        bool Sound(qint64 rowid, const QStringList& columns = {}) const {
            const auto found = bad.constFind(rowid);
            if (found == bad.constEnd()) return true;
            if (columns.isEmpty()) return false;
            return std::none_of(columns.begin(), columns.end(),
                                [&](const QString& c) { return found->contains(c.toLower()); });
        }
    };
    const TableRows& Rows(const char* table) { return rows_[QString::fromLatin1(table).toLower()]; }
    bool Read(const QString& table) { return rows_[table.toLower()].read; }
    // The places in Rows(table) of the rows without a damaged cell.
    std::vector<std::size_t> SoundRows(const char* table) {
        const TableRows& rows = Rows(table);
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < rows.rowids.size(); ++i)
            if (rows.Sound(rows.rowids[i])) out.push_back(i);
        return out;
    }

    const std::vector<qint64>& Column(const QString& table, const QString& column) {
        return columns_[Id(table, column)];
    }
    // Every key a row holds in the column where its cell is sound, the rows
    // judged no further too.
    const QSet<qint64>& Keys(const QString& table, const QString& column) {
        const QString id = Id(table, column);
        auto found = keys_.find(id);
        if (found != keys_.end()) return found->second;
        const TableRows& rows = rows_[table.toLower()];
        const std::vector<qint64>& values = columns_[id];
        QSet<qint64> keys;
        for (std::size_t i = 0; i < values.size() && i < rows.rowids.size(); ++i)
            if (rows.Sound(rows.rowids[i], {column})) keys.insert(values[i]);
        return keys_.emplace(id, std::move(keys)).first->second;
    }
    Fault At(const char* table, std::size_t i, const QString& key, const char* column, const QString& what) {
        const TableRows& rows = Rows(table);
        return Fault{QString::fromLatin1(table), rows.places[i], key, QString::fromLatin1(column), what,
                     rows.rowids[i]};
    }

    void MissingRows() {
        QSet<QString> asked;
        for (const NeededRow& n : needs_.rows) {
            if (!Read(n.table)) continue;  // its missing columns are told
            const QString id = Id(n.table, n.column) + QLatin1Char('=') + QString::number(n.value);
            if (asked.contains(id)) continue;
            asked.insert(id);
            if (!Keys(n.table, n.column).contains(n.value))
                Add(Fault{n.table, 0, QStringLiteral("%1 %2").arg(n.column).arg(n.value), QString(),
                          QStringLiteral(", which the game needs as %1").arg(n.role)});
        }
    }

    void References() {
        std::map<const Rule*, const QSet<qint64>*> keysOf;
        for (const Reference& ref : refs_) {
            const QString target = QString::fromLatin1(ref.rule->target);
            if (!Read(target)) continue;
            const QSet<qint64>*& keys = keysOf[ref.rule];
            if (!keys) keys = &Keys(target, QString::fromLatin1(ref.rule->targetColumn));
            if (keys->contains(ref.value)) continue;
            if (auto what = RuleFault(*ref.rule, QVariant(static_cast<qlonglong>(ref.value)), *keys)) {
                Statement s(c_, Select(*ref.table) + QStringLiteral(" WHERE rowid = %1").arg(ref.rowid));
                const QString key = s.Next() ? KeyOf(*ref.table, s) : QString();
                Add(Fault{ref.table->name, ref.place, key, QString::fromLatin1(ref.rule->column), *what, ref.rowid});
            }
        }
    }

    // What the named characters' steps do beyond their cells' codes, over
    // the steps judged sound: each step of a row given once, a stage a step
    // sets one that a row of its character asks for, and a coin's pay for
    // the most an item its row takes may be worth. A row of NPC_Script
    // serves where the cells read of it are sound.
    void StepFaults() {
        if (!Read(QStringLiteral("NPC_Script")) || !Read(QStringLiteral("NPC_Step"))) return;
        struct ScriptRow {
            qint64 number = 0, monster = 0, played = 0;
            std::optional<qint64> first, last;
        };
        std::vector<ScriptRow> scripts;
        std::map<qint64, std::set<qint64>> stagesOf;  // by character
        const TableRows& scriptRows = Rows("NPC_Script");
        const auto optional = [](const Statement& s, int i) {
            return s.Type(i) == SQLITE_NULL ? std::nullopt : std::optional<qint64>(WholeAt(s, i));
        };
        Statement sc(c_, QStringLiteral("SELECT rowid, [Script_Num], [Monster_Num], [Stage], [First_Type], "
                                        "[Last_Type], [Steps_Of] FROM [NPC_Script] ORDER BY rowid"));
        while (sc.Next()) {
            const qint64 rowid = sc.Whole(0);
            if (scriptRows.Sound(rowid, {QStringLiteral("Monster_Num"), QStringLiteral("Stage")}))
                if (const auto stage = optional(sc, 3)) stagesOf[WholeAt(sc, 2)].insert(*stage);
            if (!scriptRows.Sound(rowid, {QStringLiteral("Script_Num"), QStringLiteral("Monster_Num"),
                                          QStringLiteral("First_Type"), QStringLiteral("Last_Type"),
                                          QStringLiteral("Steps_Of")}))
                continue;
            ScriptRow r;
            r.number = WholeAt(sc, 1);
            r.monster = WholeAt(sc, 2);
            r.first = optional(sc, 4);
            r.last = optional(sc, 5);
            r.played = optional(sc, 6).value_or(r.number);
            scripts.push_back(r);
        }

        const TableRows& stepRows = Rows("NPC_Step");
        std::map<std::pair<qint64, qint64>, int> given;  // (Script_Num, Step) -> its first row's place
        Statement st(c_, QStringLiteral("SELECT rowid, [Script_Num], [Step], [Action], [Number] FROM [NPC_Step] "
                                        "ORDER BY rowid"));
        for (int place = 1; st.Next(); ++place) {
            const qint64 rowid = st.Whole(0);
            if (!stepRows.Sound(rowid)) continue;
            const qint64 script = WholeAt(st, 1), step = WholeAt(st, 2), action = WholeAt(st, 3);
            const qint64 number = WholeAt(st, 4);
            const QString key = QStringLiteral("Script_Num %1, Step %2").arg(script).arg(step);
            const auto fault = [&](const char* column, const QString& what) {
                Add(Fault{QStringLiteral("NPC_Step"), place, key, QString::fromLatin1(column), what, rowid});
            };
            const auto [first, fresh] = given.emplace(std::make_pair(script, step), place);
            if (!fresh)
                fault("Step", QStringLiteral("holds %1, as row %2 of the table does for Script_Num %3: each step of "
                                             "a row is given once")
                                  .arg(step)
                                  .arg(first->second)
                                  .arg(script));
            for (const ScriptRow& r : scripts) {
                if (r.played != script) continue;
                if (action == npccodes::Stage) {
                    if (auto what = StageFault(number, r.monster, stagesOf[r.monster])) {
                        fault("Number", *what);
                        break;
                    }
                }
                if (action == npccodes::Coin) {
                    if (auto what = CoinFault(number, r.number, r.first, r.last)) {
                        fault("Number", *what);
                        break;
                    }
                }
            }
        }
    }

    static std::optional<QString> StageFault(qint64 stage, qint64 monster, const std::set<qint64>& asked) {
        if (asked.count(stage)) return std::nullopt;
        QStringList known;
        for (const qint64 s : asked) known << QString::number(s);
        return QStringLiteral("holds %1, a stage no row of NPC_Script of its character (Monster_Num %2) asks for%3")
            .arg(stage)
            .arg(monster)
            .arg(known.isEmpty() ? QString()
                                 : QStringLiteral(" (they ask for %1)").arg(known.join(QStringLiteral(", "))));
    }

    // The most an item may be worth: its template's worth with the attribute
    // of the largest worth as both its prefix and its suffix. Sums already
    // told as beyond what an item is worth (ItemFaults) are left out. Only
    // the rows judged sound are summed.
    struct Dearest {
        std::size_t type = 0, attribute = 0;
        qint64 worth = -1;
    };
    Dearest DearestItem(std::optional<qint64> first, std::optional<qint64> last) {
        Dearest d;
        const auto& types = Column(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
        const auto& typeWorths = Column(QStringLiteral("Item_Type"), QStringLiteral("Worth"));
        const auto& attWorths = Column(QStringLiteral("Attribute"), QStringLiteral("Worth"));
        const std::optional<std::size_t> dearest = DearestAttribute();
        if (!dearest) return d;
        d.attribute = *dearest;
        if (2 * attWorths[d.attribute] > rules::kMostOnePayment) return d;
        // A row that names no template takes any item (a First_Type of 0 too).
        const bool any = !first || *first == 0;
        for (const std::size_t t : SoundRows("Item_Type")) {
            if (!any && (types[t] < *first || types[t] > last.value_or(*first))) continue;
            const qint64 worth = typeWorths[t] + 2 * attWorths[d.attribute];
            if (worth > d.worth && worth <= rules::kMostOnePayment) {
                d.worth = worth;
                d.type = t;
            }
        }
        return d;
    }

    std::optional<QString> CoinFault(qint64 times, qint64 script, std::optional<qint64> first,
                                     std::optional<qint64> last) {
        const Dearest d = DearestItem(first, last);
        if (d.worth < 0 || static_cast<double>(d.worth) * static_cast<double>(times) <= rules::kMostOnePayment)
            return std::nullopt;
        return QStringLiteral("holds %1, too large: an item of Type_Num %2 (worth %3) with attribute %4 (worth %5) as "
                              "its prefix and its suffix, given to the row of Script_Num %6, would pay %7 gold, "
                              "where the game takes only 0 to %8 as one payment")
            .arg(times)
            .arg(Column(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"))[d.type])
            .arg(Column(QStringLiteral("Item_Type"), QStringLiteral("Worth"))[d.type])
            .arg(Column(QStringLiteral("Attribute"), QStringLiteral("Att_Num"))[d.attribute])
            .arg(Column(QStringLiteral("Attribute"), QStringLiteral("Worth"))[d.attribute])
            .arg(script)
            .arg(static_cast<double>(d.worth) * static_cast<double>(times), 0, 'f', 0)
            .arg(rules::kMostOnePayment);
    }

    // An item's worth and bonuses at the content's extremes, summed as the
    // store sums them (clsBMDB::WorthPlus, clsBMDB::AddStat): the template's
    // worth, then the prefix's effects and worth, then the suffix's. An item
    // may be of any template with any two attributes, the same one twice too
    // (a stored or traded item names them by number), so the largest parts
    // together must still be a worth the game takes. Every part is 0 or
    // more (its own rule), so the smallest sum is never below 0. A table
    // that lacks a column is left out (its missing columns are told).
    void ItemFaults() {
        if (!Read(QStringLiteral("Attribute"))) return;
        const auto& atts = Column(QStringLiteral("Attribute"), QStringLiteral("Att_Num"));
        const auto& attWorths = Column(QStringLiteral("Attribute"), QStringLiteral("Worth"));
        const std::optional<std::size_t> dearest = DearestAttribute();
        if (!dearest) return;
        const std::size_t a = *dearest;
        const qint64 high = attWorths[a];
        const qint64 most = rules::kMostOnePayment;
        if (2 * high > most) {
            // Every template with it is worth too much: the attribute is told alone.
            Add(At("Attribute", a, QStringLiteral("Att_Num %1").arg(atts[a]), "Worth",
                   QStringLiteral("holds %1, too large: an item with it as its prefix and its suffix would be worth "
                                  "%2, where the game takes only 0 to %3 as an item's worth")
                       .arg(high)
                       .arg(2 * high)
                       .arg(most)));
        } else if (Read(QStringLiteral("Item_Type"))) {
            const auto& types = Column(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
            const auto& typeWorths = Column(QStringLiteral("Item_Type"), QStringLiteral("Worth"));
            for (const std::size_t t : SoundRows("Item_Type")) {
                if (typeWorths[t] + 2 * high <= most) continue;
                Add(At("Item_Type", t, QStringLiteral("Type_Num %1").arg(types[t]), "Worth",
                       QStringLiteral("holds %1, too large: an item of it with attribute %2 (worth %3) as its "
                                      "prefix and its suffix would be worth %4, where the game takes only 0 to %5 "
                                      "as an item's worth")
                           .arg(typeWorths[t])
                           .arg(atts[a])
                           .arg(high)
                           .arg(typeWorths[t] + 2 * high)
                           .arg(most)));
            }
        }
        if (!Read(QStringLiteral("Effects")) || !Read(QStringLiteral("Stat"))) return;
        std::vector<qint64> sound;
        for (const std::size_t i : SoundRows("Attribute")) sound.push_back(atts[i]);
        BonusFaults(sound);
    }

    // The sound row of Attribute of the largest worth (the first of them).
    std::optional<std::size_t> DearestAttribute() {
        const auto& worths = Column(QStringLiteral("Attribute"), QStringLiteral("Worth"));
        std::optional<std::size_t> a;
        for (const std::size_t i : SoundRows("Attribute"))
            if (!a || worths[i] > worths[*a]) a = i;
        return a;
    }

    static QString TooFar(qint64 sum) { return sum < 0 ? QStringLiteral("too small") : QStringLiteral("too large"); }

    // The bonus fields an item's effects add up in, as the store keeps them.
    using Fields = std::array<qint64, 13>;
    static Fields FieldsOf(const clsBonus& b) {
        return {b.Str(), b.Intel(), b.Wis(), b.Con(), b.Dex(), b.HP(), b.Mana(), b.AttackRating(), b.AttackSpeed(),
                b.Damage(), b.HPRegen(), b.ManaRegen(), b.AC()};
    }

    void BonusFaults(const std::vector<qint64>& atts) {
        // The first row of each number, as a lookup finds it, of those whose
        // number and name are sound.
        QHash<qint64, QString> statNames;
        const TableRows& statRows = Rows("Stat");
        Statement stats(c_, QStringLiteral("SELECT rowid, [Stat_Num], [Stat_Name] FROM [Stat] ORDER BY rowid"));
        while (stats.Next())
            if (statRows.Sound(stats.Whole(0), {QStringLiteral("Stat_Num"), QStringLiteral("Stat_Name")}) &&
                !statNames.contains(stats.Whole(1)))
                statNames.insert(stats.Whole(1), stats.Value(2).toString());
        const auto& effAtts = Column(QStringLiteral("Effects"), QStringLiteral("Att_Num"));
        const auto& effStats = Column(QStringLiteral("Effects"), QStringLiteral("Stat_Num"));
        const auto& effValues = Column(QStringLiteral("Effects"), QStringLiteral("Value"));
        QHash<qint64, std::vector<std::size_t>> effectsOf;  // in the order the store applies them
        for (const std::size_t e : SoundRows("Effects")) effectsOf[effAtts[e]].push_back(e);

        // One attribute's effects added to the bonuses; the place of the one
        // that leaves its field's range, if any. The fields' highest and
        // lowest on the way are noted.
        struct Reach {
            Fields total{}, highest{}, lowest{};
        };
        const auto apply = [&](clsBonus& b, qint64 att, Reach* reach) -> std::optional<std::size_t> {
            for (const std::size_t e : effectsOf.value(att)) {
                const auto name = statNames.constFind(effStats[e]);
                if (name == statNames.constEnd()) continue;
                try {
                    clsBMDB::AddStat(b, *name, static_cast<Int16>(effValues[e]));
                } catch (const BMError&) {
                    return e;
                }
                if (!reach) continue;
                reach->total = FieldsOf(b);
                for (std::size_t f = 0; f < reach->total.size(); ++f) {
                    reach->highest[f] = std::max(reach->highest[f], reach->total[f]);
                    reach->lowest[f] = std::min(reach->lowest[f], reach->total[f]);
                }
            }
            return std::nullopt;
        };
        // The effect that left its field's range on top of the bonuses b
        // held, told once whichever items reach it.
        std::set<std::size_t> told;
        const auto fault = [&](std::size_t e, const clsBonus& b, const QString& item) {
            if (!told.insert(e).second) return;
            clsBonus one;
            clsBMDB::AddStat(one, statNames.value(effStats[e]), 1);
            const Fields before = FieldsOf(b), unit = FieldsOf(one);
            const std::size_t f = static_cast<std::size_t>(std::find(unit.begin(), unit.end(), 1) - unit.begin());
            const qint64 sum = (f < before.size() ? before[f] : 0) + effValues[e];
            Add(At("Effects", e, QStringLiteral("Att_Num %1, Stat_Num %2").arg(effAtts[e]).arg(effStats[e]), "Value",
                   QStringLiteral("holds %1, %2: %3 would have %4 in its %5 bonus, beyond %6, the range the "
                                  "game keeps it in")
                       .arg(effValues[e])
                       .arg(TooFar(sum))
                       .arg(item)
                       .arg(sum)
                       .arg(statNames.value(effStats[e]))
                       .arg(RangeOf(ColumnKind::Whole16))));
        };

        std::vector<Reach> reach(atts.size());
        for (std::size_t a = 0; a < atts.size(); ++a) {
            clsBonus b;
            if (const auto e = apply(b, atts[a], &reach[a]))
                fault(*e, b, QStringLiteral("an item with attribute %1").arg(atts[a]));
        }
        // Two attributes together only once each reaches its fields alone:
        // an attribute beyond them would make every pair with it a fault.
        if (!told.empty()) return;
        // For each field the pair that reaches furthest either way: the
        // prefix whose effects end highest (lowest), then the suffix whose
        // effects climb (fall) furthest on the way.
        for (std::size_t f = 0; f < Fields().size(); ++f)
            for (const bool up : {true, false}) {
                const auto by = [&](auto field) {
                    return static_cast<std::size_t>(
                        std::max_element(reach.begin(), reach.end(),
                                         [&](const Reach& x, const Reach& y) {
                                             return up ? field(x)[f] < field(y)[f] : field(x)[f] > field(y)[f];
                                         }) -
                        reach.begin());
                };
                const std::size_t prefix = by([](const Reach& r) { return r.total; });
                const std::size_t suffix = by([up](const Reach& r) { return up ? r.highest : r.lowest; });
                clsBonus b;
                apply(b, atts[prefix], nullptr);
                if (const auto e = apply(b, atts[suffix], nullptr))
                    fault(*e, b,
                          QStringLiteral("an item with attribute %1 as its prefix and attribute %2 as its suffix")
                              .arg(atts[prefix])
                              .arg(atts[suffix]));
            }
    }

    void DungeonFaults() {
        if (needs_.generatedDungeons.empty()) return;
        const auto& numbers = Column(QStringLiteral("Dungeon"), QStringLiteral("Dungeon_Num"));
        const auto& maxRooms = Column(QStringLiteral("Dungeon"), QStringLiteral("MAXROOMS"));
        for (const std::size_t i : SoundRows("Dungeon")) {
            if (std::find(needs_.generatedDungeons.begin(), needs_.generatedDungeons.end(), numbers[i]) ==
                needs_.generatedDungeons.end())
                continue;
            const QString key = QStringLiteral("Dungeon_Num %1").arg(numbers[i]);
            if (maxRooms[i] < needs_.leastRooms)
                Add(At("Dungeon", i, key, "MAXROOMS",
                       QStringLiteral("holds %1, where a dungeon needs at least %2 rooms")
                           .arg(maxRooms[i])
                           .arg(needs_.leastRooms)));
            if (maxRooms[i] > needs_.mostRooms)
                Add(At("Dungeon", i, key, "MAXROOMS",
                       QStringLiteral("holds %1, where a dungeon has at most %2 rooms")
                           .arg(maxRooms[i])
                           .arg(needs_.mostRooms)));
        }
        if (!Read(QStringLiteral("Dungeon_Room")) || !Read(QStringLiteral("Rooms"))) return;
        // The rooms' types, from every row whose cells read are sound: a
        // room with a damaged description is told as that alone.
        QHash<qint64, qint64> typeOf;
        const TableRows& roomRows = Rows("Rooms");
        const auto& rooms = Column(QStringLiteral("Rooms"), QStringLiteral("Room_Num"));
        const auto& roomTypes = Column(QStringLiteral("Rooms"), QStringLiteral("Room_Type"));
        for (std::size_t i = 0; i < roomRows.rowids.size(); ++i)
            if (roomRows.Sound(roomRows.rowids[i], {QStringLiteral("Room_Num"), QStringLiteral("Room_Type")}))
                typeOf.insert(rooms[i], roomTypes[i]);
        QHash<qint64, QSet<qint64>> types;
        const TableRows& linkRows = Rows("Dungeon_Room");
        const auto& linkDungeons = Column(QStringLiteral("Dungeon_Room"), QStringLiteral("Dungeon_Num"));
        const auto& linkRooms = Column(QStringLiteral("Dungeon_Room"), QStringLiteral("Room_Num"));
        for (std::size_t i = 0; i < linkRows.rowids.size(); ++i)
            if (linkRows.Sound(linkRows.rowids[i], {QStringLiteral("Dungeon_Num"), QStringLiteral("Room_Num")}))
                types[linkDungeons[i]].insert(typeOf.value(linkRooms[i], 0));
        for (const qint32 d : needs_.generatedDungeons)
            for (const qint16 type : needs_.roomTypes)
                if (!types.value(d).contains(type))
                    Add(Fault{QStringLiteral("Dungeon_Room"), 0, QStringLiteral("Dungeon_Num %1").arg(d), QString(),
                              QStringLiteral(" with a room description of Room_Type %1, which the dungeon's map "
                                             "needs")
                                  .arg(type)});
    }

    Connection& c_;
    const Needs& needs_;
    std::vector<Fault> faults_;
    QSet<QString> kept_;
    std::vector<Reference> refs_;
    std::map<QString, TableRows> rows_;               // by the table's name in small letters
    std::map<QString, std::vector<qint64>> columns_;  // by Id, of every row
    std::map<QString, QSet<qint64>> keys_;
};

}  // namespace

Needs GameNeeds(std::vector<NeededRow> more) {
    Needs n;
    for (qint32 d = 1; d <= LastDungeon; ++d)
        n.rows.push_back({QStringLiteral("Dungeon"), QStringLiteral("Dungeon_Num"), d, QStringLiteral("a dungeon")});
    // Attribute 1 stands for no attribute: every item without a prefix or
    // suffix names it.
    n.rows.push_back({QStringLiteral("Attribute"), QStringLiteral("Att_Num"), 1, QStringLiteral("the attribute none")});
    n.rows.insert(n.rows.end(), more.begin(), more.end());
    for (const contentrows::Needed& item : contentrows::kItemTypes)
        n.rows.push_back({QStringLiteral("Item_Type"), QStringLiteral("Type_Num"), item.number,
                          QString::fromLatin1(item.role)});
    for (const monsterlevels::Made& m : monsterlevels::kMade)
        n.rows.push_back({QStringLiteral("Monsters"), QStringLiteral("Monster_Num"), m.row,
                          QStringLiteral("a creature its code makes at level %1").arg(m.level)});
    // The last dungeon is a fixed map; every other one is generated, with
    // room descriptions by the number of exits (1 to 4) and the village's (5).
    for (qint32 d = 1; d < LastDungeon; ++d) n.generatedDungeons.push_back(d);
    n.leastRooms = rules::kLeastRooms;
    n.mostRooms = rules::kMostRooms;
    n.roomTypes = {1, 2, 3, 4, 5};
    return n;
}

std::vector<Fault> Faults(Connection& c, const Needs& needs) { return Checker(c, needs).Run(); }

std::optional<Fault> FirstFault(Connection& c, const Needs& needs) {
    std::vector<Fault> all = Faults(c, needs);
    if (all.empty()) return std::nullopt;
    return std::move(all.front());
}

QString Describe(const Fault& f) {
    if (f.row > 0)
        return QStringLiteral("In table %1, row %2 (%3), column %4 %5.")
            .arg(f.table)
            .arg(f.row)
            .arg(f.key, f.column, f.what);
    if (f.key.isEmpty())
        return QStringLiteral("Table %1 lacks the column %2, which the game reads.").arg(f.table, f.column);
    return QStringLiteral("Table %1 lacks a row %2%3.").arg(f.table, f.key, f.what);
}

}  // namespace contentcheck
