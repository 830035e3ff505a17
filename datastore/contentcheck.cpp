#include "datastore/contentcheck.h"

#include "datastore/bmdb.h"
#include "datastore/connection.h"
#include "datastore/schema.h"
#include "model/bonus.h"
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
#include <map>

namespace contentcheck {
namespace {

// The rules the column types do not say.
enum class RuleKind {
    Codes,  // the value lies within lo to hi; a Null reads as 0, as the readers take it
    Grows,  // the value times `growth` of the row's level still fits `field` (a monster's figure)
    Names,  // the value is the key of a row of `target`; a Null names nothing
};

struct Rule {
    const char* table;
    const char* column;
    RuleKind kind;
    double lo = 0, hi = 0;
    double (*growth)(double level) = nullptr;
    ColumnKind field = ColumnKind::Whole32;
    const char* target = nullptr;
    const char* targetColumn = nullptr;
    // The rule holds only in rows whose `when` column holds `whenValue`.
    const char* when = nullptr;
    qint64 whenValue = 0;
};

Rule Codes(const char* table, const char* column, double lo, double hi) {
    return {table, column, RuleKind::Codes, lo, hi};
}
Rule Grows(const char* column, double (*growth)(double level), ColumnKind field) {
    return {"Monsters", column, RuleKind::Grows, 0, 0, growth, field};
}
Rule Names(const char* table, const char* column, const char* target, const char* targetColumn) {
    Rule r{table, column, RuleKind::Names};
    r.target = target;
    r.targetColumn = targetColumn;
    return r;
}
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
            Names("Effects", "Att_Num", "Attribute", "Att_Num"),
            Names("Effects", "Stat_Num", "Stat", "Stat_Num"),
            Grows("AC", ByLevel, ColumnKind::Whole16),
            Grows("Attack", ByLevel, ColumnKind::Whole16),
            Grows("Damage", ByLevel, ColumnKind::Whole16),
            Grows("Amount", ByLevel, ColumnKind::Whole16),
            Grows("HP", ByLevel, ColumnKind::Whole32),
            Grows("Gold", GoldAt, ColumnKind::Whole32),
            Grows("Exp", ExpAt, ColumnKind::Whole32),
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
        return QStringLiteral("holds %1, where the game knows only %2 to %3")
            .arg(conv::IsNull(v) ? QStringLiteral("nothing") : Shown(v))
            .arg(r.lo)
            .arg(r.hi);
    }
    case RuleKind::Grows: {
        const double grown = conv::ToDouble(v) * r.growth(level);
        try {
            if (r.field == ColumnKind::Whole16)
                num::CInt(grown);
            else
                num::CLng(grown);
            return std::nullopt;
        } catch (const BMError&) {
            return QStringLiteral(
                       "holds %1, too large: a monster made at level %2 would have %3, beyond %4, the "
                       "range the game keeps it in")
                .arg(Shown(v))
                .arg(level)
                .arg(grown, 0, 'f', 0)
                .arg(RangeOf(r.field));
        }
    }
    case RuleKind::Names: {
        if (conv::IsNull(v) || keys.contains(conv::CLng(v))) return std::nullopt;
        return QStringLiteral("holds %1, which names no row of %2 (its %3)")
            .arg(Shown(v), QLatin1String(r.target), QLatin1String(r.targetColumn));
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
        // keys that rules and needs name, and what the dungeons' check reads.
        for (const Rule& r : contentcheck::Rules())
            if (r.kind == RuleKind::Names)
                kept_.insert(Id(QString::fromLatin1(r.target), QString::fromLatin1(r.targetColumn)));
        for (const NeededRow& n : needs_.rows) kept_.insert(Id(n.table, n.column));
        for (const auto& [table, column] : kDungeonColumns)
            kept_.insert(Id(QString::fromLatin1(table), QString::fromLatin1(column)));
        for (const auto& [table, column] : kItemColumns)
            kept_.insert(Id(QString::fromLatin1(table), QString::fromLatin1(column)));
    }

    std::optional<Fault> Run() {
        for (const TableDef& t : schema::Tables()) {
            if (t.characterTable) continue;
            if (auto f = Pass(t)) return f;
        }
        // A row the game needs is told before the cells that name it.
        if (auto f = MissingRows()) return f;
        if (auto f = References()) return f;
        if (auto f = ItemFaults()) return f;
        return DungeonFaults();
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

    // Every cell of the table as its column's type, then the row's codes and
    // figures; the cells that name rows and the kept columns are noted.
    std::optional<Fault> Pass(const TableDef& t) {
        QSet<QString> held;
        for (const auto& r : c_.Query(QStringLiteral("PRAGMA table_info(%1)").arg(Quoted(t.name))).rows)
            held.insert(r[1].toString().toLower());
        for (const ColumnDef& c : t.columns)
            if (!held.contains(c.name.toLower())) return Fault{t.name, 0, QString(), c.name, QString()};
        // The codes and figures are judged row by row; the cells that name a
        // row elsewhere once every table is read.
        std::vector<RuleAt> rowRules, names;
        for (const Rule& r : contentcheck::Rules()) {
            if (t.name != QLatin1String(r.table)) continue;
            const RuleAt at{&r, IndexOf(t, QString::fromLatin1(r.column)),
                            r.when ? IndexOf(t, QString::fromLatin1(r.when)) : 0};
            (r.kind == RuleKind::Names ? names : rowRules).push_back(at);
        }
        std::vector<std::pair<int, std::vector<qint64>*>> kept;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const QString id = Id(t.name, t.columns[i].name);
            if (kept_.contains(id)) kept.push_back({static_cast<int>(i) + 1, &columns_[id]});
        }

        const int keyAt = t.key.isEmpty() ? 0 : IndexOf(t, t.key);
        const bool grows = std::any_of(rowRules.begin(), rowRules.end(),
                                       [](const RuleAt& r) { return r.rule->kind == RuleKind::Grows; });
        Statement s(c_, Select(t) + QStringLiteral(" ORDER BY rowid"));
        for (int place = 1; s.Next(); ++place) {
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                const int at = static_cast<int>(i) + 1;
                if (SurelySound(t.columns[i], s, at)) continue;
                if (auto what = CellFault(t.columns[i], s.Value(at)))
                    return Fault{t.name, place, KeyOf(t, s), t.columns[i].name, *what};
            }
            // The level the row's monster is made at, at the highest.
            const Int16 highest = grows ? HighestLevel(conv::CLng(s.Value(keyAt))) : 0;
            for (const RuleAt& r : rowRules) {
                const Int16 level = r.rule->kind == RuleKind::Grows ? highest : 0;
                if (!Applies(r, s) || SurelyKept(*r.rule, s, r.column, level)) continue;
                if (auto what = RuleFault(*r.rule, s.Value(r.column), {}, level))
                    return Fault{t.name, place, KeyOf(t, s), QString::fromLatin1(r.rule->column), *what};
            }
            for (const RuleAt& r : names)
                if (s.Type(r.column) != SQLITE_NULL && Applies(r, s))
                    refs_.push_back({r.rule, &t, s.Whole(0), place, WholeAt(s, r.column)});
            for (auto& [at, values] : kept) values->push_back(WholeAt(s, at));
        }
        return std::nullopt;
    }

    static bool Applies(const RuleAt& r, const Statement& s) {
        if (r.when == 0) return true;
        return s.Type(r.when) != SQLITE_NULL && WholeAt(s, r.when) == r.rule->whenValue;
    }
    // A cell that reads as a whole number (every cell has passed its type;
    // a Null, where the column may hold one, reads as 0).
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
        if (r.kind == RuleKind::Codes) return v >= r.lo && v <= r.hi;
        return std::fabs(v) * r.growth(level) < (r.field == ColumnKind::Whole16 ? 32767.0 : 2147483647.0);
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

    const std::vector<qint64>& Column(const QString& table, const QString& column) {
        return columns_[Id(table, column)];
    }
    const QSet<qint64>& Keys(const QString& table, const QString& column) {
        const QString id = Id(table, column);
        auto found = keys_.find(id);
        if (found != keys_.end()) return found->second;
        const std::vector<qint64>& values = columns_[id];
        return keys_.emplace(id, QSet<qint64>(values.begin(), values.end())).first->second;
    }

    std::optional<Fault> MissingRows() {
        for (const NeededRow& n : needs_.rows)
            if (!Keys(n.table, n.column).contains(n.value))
                return Fault{n.table, 0, QStringLiteral("%1 %2").arg(n.column).arg(n.value), QString(),
                             QStringLiteral(", which the game needs as %1").arg(n.role)};
        return std::nullopt;
    }

    std::optional<Fault> References() {
        std::map<const Rule*, const QSet<qint64>*> keysOf;
        for (const Reference& ref : refs_) {
            const QSet<qint64>*& keys = keysOf[ref.rule];
            if (!keys) keys = &Keys(QString::fromLatin1(ref.rule->target), QString::fromLatin1(ref.rule->targetColumn));
            if (keys->contains(ref.value)) continue;
            if (auto what = RuleFault(*ref.rule, QVariant(static_cast<qlonglong>(ref.value)), *keys)) {
                Statement s(c_, Select(*ref.table) + QStringLiteral(" WHERE rowid = %1").arg(ref.rowid));
                const QString key = s.Next() ? KeyOf(*ref.table, s) : QString();
                return Fault{ref.table->name, ref.place, key, QString::fromLatin1(ref.rule->column), *what};
            }
        }
        return std::nullopt;
    }

    // An item's worth and bonuses at the content's extremes, summed as the
    // store sums them (clsBMDB::WorthPlus, clsBMDB::AddStat): the template's
    // worth, then the prefix's effects and worth, then the suffix's. An item
    // may be of any template with any two attributes, the same one twice too
    // (a stored or traded item names them by number), so the largest and the
    // smallest parts together must still fit.
    std::optional<Fault> ItemFaults() {
        const auto& atts = Column(QStringLiteral("Attribute"), QStringLiteral("Att_Num"));
        const auto& attWorths = Column(QStringLiteral("Attribute"), QStringLiteral("Worth"));
        if (atts.empty() || attWorths.size() != atts.size()) return std::nullopt;
        const auto [low, high] = std::minmax_element(attWorths.begin(), attWorths.end());
        const auto overflows = [](std::initializer_list<qint64> parts) {
            try {
                Int32 worth = 0;
                for (const qint64 part : parts) worth = clsBMDB::WorthPlus(worth, static_cast<Int32>(part));
                return false;
            } catch (const BMError&) {
                return true;
            }
        };
        for (const auto extreme : {high, low}) {
            const std::size_t a = static_cast<std::size_t>(extreme - attWorths.begin());
            if (overflows({*extreme, *extreme}))
                return Fault{QStringLiteral("Attribute"), static_cast<int>(a) + 1,
                             QStringLiteral("Att_Num %1").arg(atts[a]), QStringLiteral("Worth"),
                             QStringLiteral("holds %1, %2: an item with it as its prefix and its suffix would be "
                                            "worth %3, beyond %4, the range the game keeps it in")
                                 .arg(*extreme)
                                 .arg(TooFar(*extreme))
                                 .arg(2 * *extreme)
                                 .arg(RangeOf(ColumnKind::Whole32))};
        }
        const auto& types = Column(QStringLiteral("Item_Type"), QStringLiteral("Type_Num"));
        const auto& typeWorths = Column(QStringLiteral("Item_Type"), QStringLiteral("Worth"));
        for (std::size_t t = 0; t < types.size() && t < typeWorths.size(); ++t)
            for (const auto extreme : {high, low}) {
                if (!overflows({typeWorths[t], *extreme, *extreme})) continue;
                const std::size_t a = static_cast<std::size_t>(extreme - attWorths.begin());
                return Fault{QStringLiteral("Item_Type"), static_cast<int>(t) + 1,
                             QStringLiteral("Type_Num %1").arg(types[t]), QStringLiteral("Worth"),
                             QStringLiteral("holds %1, %2: an item of it with attribute %3 (worth %4) as its "
                                            "prefix and its suffix would be worth %5, beyond %6, the range the game "
                                            "keeps it in")
                                 .arg(typeWorths[t])
                                 .arg(TooFar(typeWorths[t] + 2 * *extreme))
                                 .arg(atts[a])
                                 .arg(*extreme)
                                 .arg(typeWorths[t] + 2 * *extreme)
                                 .arg(RangeOf(ColumnKind::Whole32))};
            }
        return BonusFaults(atts);
    }

    static QString TooFar(qint64 sum) { return sum < 0 ? QStringLiteral("too small") : QStringLiteral("too large"); }

    // The bonus fields an item's effects add up in, as the store keeps them.
    using Fields = std::array<qint64, 13>;
    static Fields FieldsOf(const clsBonus& b) {
        return {b.Str(), b.Intel(), b.Wis(), b.Con(), b.Dex(), b.HP(), b.Mana(), b.AttackRating(), b.AttackSpeed(),
                b.Damage(), b.HPRegen(), b.ManaRegen(), b.AC()};
    }

    std::optional<Fault> BonusFaults(const std::vector<qint64>& atts) {
        QHash<qint64, QString> statNames;  // the first row of each number, as a lookup finds it
        Statement stats(c_, QStringLiteral("SELECT [Stat_Num], [Stat_Name] FROM [Stat] ORDER BY rowid"));
        while (stats.Next())
            if (!statNames.contains(stats.Whole(0))) statNames.insert(stats.Whole(0), stats.Value(1).toString());
        const auto& effAtts = Column(QStringLiteral("Effects"), QStringLiteral("Att_Num"));
        const auto& effStats = Column(QStringLiteral("Effects"), QStringLiteral("Stat_Num"));
        const auto& effValues = Column(QStringLiteral("Effects"), QStringLiteral("Value"));
        QHash<qint64, std::vector<std::size_t>> effectsOf;  // in the order the store applies them
        for (std::size_t e = 0; e < effAtts.size() && e < effStats.size() && e < effValues.size(); ++e)
            effectsOf[effAtts[e]].push_back(e);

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
        // The effect that left its field's range on top of the bonuses b held.
        const auto fault = [&](std::size_t e, const clsBonus& b, const QString& item) {
            clsBonus one;
            clsBMDB::AddStat(one, statNames.value(effStats[e]), 1);
            const Fields before = FieldsOf(b), unit = FieldsOf(one);
            const std::size_t f = static_cast<std::size_t>(std::find(unit.begin(), unit.end(), 1) - unit.begin());
            const qint64 sum = (f < before.size() ? before[f] : 0) + effValues[e];
            return Fault{QStringLiteral("Effects"), static_cast<int>(e) + 1,
                         QStringLiteral("Att_Num %1, Stat_Num %2").arg(effAtts[e]).arg(effStats[e]),
                         QStringLiteral("Value"),
                         QStringLiteral("holds %1, %2: %3 would have %4 in its %5 bonus, beyond %6, the range the "
                                        "game keeps it in")
                             .arg(effValues[e])
                             .arg(TooFar(sum))
                             .arg(item)
                             .arg(sum)
                             .arg(statNames.value(effStats[e]))
                             .arg(RangeOf(ColumnKind::Whole16))};
        };

        std::vector<Reach> reach(atts.size());
        for (std::size_t a = 0; a < atts.size(); ++a) {
            clsBonus b;
            if (const auto e = apply(b, atts[a], &reach[a]))
                return fault(*e, b, QStringLiteral("an item with attribute %1").arg(atts[a]));
        }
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
                    return fault(*e, b,
                                 QStringLiteral("an item with attribute %1 as its prefix and attribute %2 as its suffix")
                                     .arg(atts[prefix])
                                     .arg(atts[suffix]));
            }
        return std::nullopt;
    }

    std::optional<Fault> DungeonFaults() {
        if (needs_.generatedDungeons.empty()) return std::nullopt;
        const auto& numbers = Column(QStringLiteral("Dungeon"), QStringLiteral("Dungeon_Num"));
        const auto& maxRooms = Column(QStringLiteral("Dungeon"), QStringLiteral("MAXROOMS"));
        for (std::size_t i = 0; i < numbers.size() && i < maxRooms.size(); ++i) {
            if (std::find(needs_.generatedDungeons.begin(), needs_.generatedDungeons.end(), numbers[i]) ==
                needs_.generatedDungeons.end())
                continue;
            if (maxRooms[i] < needs_.leastRooms)
                return Fault{QStringLiteral("Dungeon"), static_cast<int>(i) + 1,
                             QStringLiteral("Dungeon_Num %1").arg(numbers[i]), QStringLiteral("MAXROOMS"),
                             QStringLiteral("holds %1, where a dungeon needs at least %2 rooms")
                                 .arg(maxRooms[i])
                                 .arg(needs_.leastRooms)};
            if (maxRooms[i] > needs_.mostRooms)
                return Fault{QStringLiteral("Dungeon"), static_cast<int>(i) + 1,
                             QStringLiteral("Dungeon_Num %1").arg(numbers[i]), QStringLiteral("MAXROOMS"),
                             QStringLiteral("holds %1, where a dungeon has at most %2 rooms")
                                 .arg(maxRooms[i])
                                 .arg(needs_.mostRooms)};
        }
        QHash<qint64, qint64> typeOf;
        const auto& rooms = Column(QStringLiteral("Rooms"), QStringLiteral("Room_Num"));
        const auto& roomTypes = Column(QStringLiteral("Rooms"), QStringLiteral("Room_Type"));
        for (std::size_t i = 0; i < rooms.size() && i < roomTypes.size(); ++i) typeOf.insert(rooms[i], roomTypes[i]);
        QHash<qint64, QSet<qint64>> types;
        const auto& linkDungeons = Column(QStringLiteral("Dungeon_Room"), QStringLiteral("Dungeon_Num"));
        const auto& linkRooms = Column(QStringLiteral("Dungeon_Room"), QStringLiteral("Room_Num"));
        for (std::size_t i = 0; i < linkDungeons.size() && i < linkRooms.size(); ++i)
            types[linkDungeons[i]].insert(typeOf.value(linkRooms[i], 0));
        for (const qint32 d : needs_.generatedDungeons)
            for (const qint16 type : needs_.roomTypes)
                if (!types.value(d).contains(type))
                    return Fault{QStringLiteral("Dungeon_Room"), 0, QStringLiteral("Dungeon_Num %1").arg(d), QString(),
                                 QStringLiteral(" with a room description of Room_Type %1, which the dungeon's map "
                                                "needs")
                                     .arg(type)};
        return std::nullopt;
    }

    Connection& c_;
    const Needs& needs_;
    QSet<QString> kept_;
    std::vector<Reference> refs_;
    std::map<QString, std::vector<qint64>> columns_;  // by Id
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
    // The last dungeon is a fixed map; every other one is generated, with
    // room descriptions by the number of exits (1 to 4) and the village's (5).
    for (qint32 d = 1; d < LastDungeon; ++d) n.generatedDungeons.push_back(d);
    n.leastRooms = rules::kLeastRooms;
    n.mostRooms = rules::kMostRooms;
    n.roomTypes = {1, 2, 3, 4, 5};
    return n;
}

std::optional<Fault> FirstFault(Connection& c, const Needs& needs) { return Checker(c, needs).Run(); }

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
