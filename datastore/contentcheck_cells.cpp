#include "datastore/contentcheck_internal.h"

#include "model/bmerror.h"
#include "model/variantconv.h"

#include <algorithm>
#include <cmath>

namespace contentcheck::parts {
namespace {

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

QString Quoted(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

}  // namespace

QString Shown(const QVariant& v) {
    QString s = conv::IsNull(v) ? QStringLiteral("Null") : v.toString();
    if (s.size() > 40) s = s.left(37) + QStringLiteral("...");
    return s;
}

QString RangeOf(ColumnKind kind) {
    return kind == ColumnKind::Whole16 ? QStringLiteral("-32768 to 32767")
                                       : QStringLiteral("-2147483648 to 2147483647");
}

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
std::optional<QString> RuleFault(const Rule& r, const QVariant& v, const QSet<qint64>& keys, Int16 level) {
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
    case RuleKind::Word: {
        if (!conv::IsNull(v) && r.words().contains(conv::CStr(v))) return std::nullopt;
        return QStringLiteral("holds the text \"%1\", which is no %2 the game knows (%3)")
            .arg(Shown(v), QLatin1String(r.as), r.words().join(QStringLiteral(", ")));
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

Statement::Statement(Connection& c, const QString& sql) : c_(c) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(c.Handle(), text.constData(), static_cast<int>(text.size()), &st_, nullptr) != SQLITE_OK)
        throw c.LastError();
}

bool Statement::Next() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw c_.LastError();
    return false;
}

QVariant Statement::Value(int i) const {
    switch (Type(i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(Whole(i)));
    case SQLITE_FLOAT: return QVariant(Real(i));
    case SQLITE_NULL: return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)),
                                          sqlite3_column_bytes(st_, i)));
    }
}

bool Statement::PlainWords(int i) const {
    const unsigned char* p = sqlite3_column_text(st_, i);
    for (; p && *p; ++p) {
        if (*p >= 0x80) return false;
        if (*p != ' ' && (*p < '\t' || *p > '\r')) return true;
    }
    return false;
}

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

qint64 WholeAt(const Statement& s, int i) {
    switch (s.Type(i)) {
    case SQLITE_INTEGER: return s.Whole(i);
    case SQLITE_NULL: return 0;
    default: return conv::CLng(s.Value(i));
    }
}

// Every cell of the table as its column's type, then the row's codes and
// figures; the cells that name rows, the kept columns and the damaged
// cells of each row are noted. A row with a damaged cell is judged no
// further: its other cells are still told, and the checks that follow
// leave it out, but its sound cells still serve them where they judge
// other rows (the keys it holds, the stages it asks for, a room's type).
void Checker::Pass(const TableDef& t) {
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
    for (const Rule& r : Rules()) {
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

bool Checker::Applies(const RuleAt& r, const Statement& s) {
    if (r.when == 0) return true;
    return s.Type(r.when) != SQLITE_NULL && WholeAt(s, r.when) == r.rule->whenValue;
}

// True when a whole number the engine holds surely keeps the rule of
// codes or growth; anything else is judged as the game reads it.
bool Checker::SurelyKept(const Rule& r, const Statement& s, int i, Int16 level) {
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
QString Checker::KeyOf(const TableDef& t, const Statement& s) {
    if (!t.key.isEmpty()) return t.key + QLatin1Char(' ') + Shown(s.Value(IndexOf(t, t.key)));
    QStringList parts;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, t.columns.size()); ++i)
        parts << t.columns[i].name + QLatin1Char(' ') + Shown(s.Value(static_cast<int>(i) + 1));
    return parts.join(QStringLiteral(", "));
}

}  // namespace contentcheck::parts
