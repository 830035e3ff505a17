#include "datastore/contentcheck.h"

#include "datastore/bmdb.h"
#include "datastore/contentcheck_internal.h"
#include "model/gamerules.h"
#include "model/globals.h"
#include "model/monsterlevels.h"

#include <algorithm>

namespace contentcheck {
namespace parts {

Rule Codes(const char* table, const char* column, double lo, double hi, const char* as) {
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
Rule Word(const char* table, const char* column, const QStringList& (*words)(), const char* as) {
    Rule r{table, column, RuleKind::Word};
    r.words = words;
    r.as = as;
    return r;
}
Rule When(Rule r, const char* column, qint64 value) {
    r.when = column;
    r.whenValue = value;
    return r;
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
            // An effect on a stat of another name would add nothing.
            Word("Stat", "Stat_Name", clsBMDB::StatNames, "stat"),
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

Checker::Checker(Connection& c, const Needs& needs) : c_(c), needs_(needs) {
    // The columns whose values the later checks look rows up by: the keys
    // that rules and needs name, and what the dungeons', the items' and the
    // steps' checks read.
    for (const Rule& r : Rules())
        if (r.kind == RuleKind::Names)
            kept_.insert(Id(QString::fromLatin1(r.target), QString::fromLatin1(r.targetColumn)));
    for (const NeededRow& n : needs_.rows) kept_.insert(Id(n.table, n.column));
    for (const auto& [table, column] : kDungeonColumns)
        kept_.insert(Id(QString::fromLatin1(table), QString::fromLatin1(column)));
    for (const auto& [table, column] : kItemColumns)
        kept_.insert(Id(QString::fromLatin1(table), QString::fromLatin1(column)));
}

std::vector<Fault> Checker::Run() {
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

bool Checker::TableRows::Sound(qint64 rowid, const QStringList& columns) const {
    const auto found = bad.constFind(rowid);
    if (found == bad.constEnd()) return true;
    if (columns.isEmpty()) return false;
    return std::none_of(columns.begin(), columns.end(),
                        [&](const QString& c) { return found->contains(c.toLower()); });
}

std::vector<std::size_t> Checker::SoundRows(const char* table) {
    const TableRows& rows = Rows(table);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < rows.rowids.size(); ++i)
        if (rows.Sound(rows.rowids[i])) out.push_back(i);
    return out;
}

const QSet<qint64>& Checker::Keys(const QString& table, const QString& column) {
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

Fault Checker::At(const char* table, std::size_t i, const QString& key, const char* column, const QString& what) {
    const TableRows& rows = Rows(table);
    return Fault{QString::fromLatin1(table), rows.places[i], key, QString::fromLatin1(column), what, rows.rowids[i]};
}

}  // namespace parts

std::vector<Fault> Faults(Connection& c, const Needs& needs) { return parts::Checker(c, needs).Run(); }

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
