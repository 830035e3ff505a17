#pragma once
// What the parts of the content check share: the rules beyond the column
// types, the statement the tables are read through, and the checker whose
// passes live by what they check: the cells and their forms
// (contentcheck_cells.cpp), the rows the code needs (contentcheck_needs.cpp),
// the story's references (contentcheck_story.cpp), the sums and payments
// (contentcheck_sums.cpp).
#include "datastore/connection.h"
#include "datastore/contentcheck.h"
#include "datastore/schema.h"
#include "model/numeric.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class clsBonus;

namespace contentcheck::parts {

// The rules the column types do not say.
enum class RuleKind {
    Codes,  // the value lies within lo to hi; a Null reads as 0, as the readers take it
    Grows,  // the value times `growth` of the row's level lies within lo to hi (a monster's figures and what it gives)
    Names,  // the value is the key of a row of `target`; a Null names nothing
    OneOf,  // the value is one `holds` says yes to (a story event)
    NoBar,  // the text holds no "|": the game lists such names with "|" between them
    Word,   // the text is one of `words` (a stat's name)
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
    const QStringList& (*words)() = nullptr;
};

Rule Codes(const char* table, const char* column, double lo, double hi, const char* as = nullptr);
Rule Names(const char* table, const char* column, const char* target, const char* targetColumn);
Rule OneOf(const char* table, const char* column, bool (*holds)(qint64), const char* as);
Rule NoBar(const char* table, const char* column);
Rule Word(const char* table, const char* column, const QStringList& (*words)(), const char* as);
Rule When(Rule r, const char* column, qint64 value);

// Every rule beyond the types, the named characters' scripts' among them.
const std::vector<Rule>& Rules();
// The rules of the named characters' scripts, from their codes' one home.
std::vector<Rule> ScriptRules();
// The highest level the game may make a monster row at.
Int16 HighestLevel(Int32 row);

// The story events the game has, runs of numbers joined: "101 to 114".
QString StoryEventsText();
// A value as a fault shows it, cut short past 40 characters.
QString Shown(const QVariant& v);
QString RangeOf(ColumnKind kind);
// What is wrong with a cell of the column, if anything.
std::optional<QString> CellFault(const ColumnDef& c, const QVariant& v);
// The cell against one rule, once every cell reads as its type; a figure
// that grows, at the level its row is made at.
std::optional<QString> RuleFault(const Rule& r, const QVariant& v, const QSet<qint64>& keys, Int16 level = 0);

// A statement on the open file, read row by row as the engine holds it:
// most cells are judged without being copied into the program.
class Statement {
public:
    Statement(Connection& c, const QString& sql);
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Next();
    int Type(int i) const { return sqlite3_column_type(st_, i); }
    // The cell's length in the engine's bytes (UTF-8 for a text): never
    // fewer than the characters it reads as.
    int Bytes(int i) const { return sqlite3_column_bytes(st_, i); }
    qint64 Whole(int i) const { return sqlite3_column_int64(st_, i); }
    double Real(int i) const { return sqlite3_column_double(st_, i); }
    // The cell as the data store reads it (datastore/connection.cpp).
    QVariant Value(int i) const;
    // True when the text cell starts with a letter, a digit or a sign after
    // blanks: a value the game reads as words. False where it must be looked
    // at as the game reads it (empty, or anything but plain ASCII first).
    bool PlainWords(int i) const;

private:
    Connection& c_;
    sqlite3_stmt* st_ = nullptr;
};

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

// The rowid, then the table's columns in the schema's order.
QString Select(const TableDef& t);
// The place of a column in the statement Select makes.
int IndexOf(const TableDef& t, const QString& column);
// A cell that reads as a whole number (the cell has passed its type; a
// Null, where the column may hold one, reads as 0).
qint64 WholeAt(const Statement& s, int i);

class Checker {
public:
    Checker(Connection& c, const Needs& needs);
    std::vector<Fault> Run();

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

    // The cells and their forms (contentcheck_cells.cpp).
    void Pass(const TableDef& t);
    static bool Applies(const RuleAt& r, const Statement& s);
    static bool SurelyKept(const Rule& r, const Statement& s, int i, Int16 level);
    static QString KeyOf(const TableDef& t, const Statement& s);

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
        bool Sound(qint64 rowid, const QStringList& columns = {}) const;
    };
    const TableRows& Rows(const char* table) { return rows_[QString::fromLatin1(table).toLower()]; }
    bool Read(const QString& table) { return rows_[table.toLower()].read; }
    // The places in Rows(table) of the rows without a damaged cell.
    std::vector<std::size_t> SoundRows(const char* table);
    const std::vector<qint64>& Column(const QString& table, const QString& column) {
        return columns_[Id(table, column)];
    }
    // Every key a row holds in the column where its cell is sound, the rows
    // judged no further too.
    const QSet<qint64>& Keys(const QString& table, const QString& column);
    Fault At(const char* table, std::size_t i, const QString& key, const char* column, const QString& what);

    // The rows the code needs (contentcheck_needs.cpp).
    void MissingRows();
    void DungeonFaults();

    // The story's references (contentcheck_story.cpp).
    void References();
    void StepFaults();
    static std::optional<QString> StageFault(qint64 stage, qint64 monster, const std::set<qint64>& asked);

    // The sums and payments (contentcheck_sums.cpp).
    struct Dearest {
        std::size_t type = 0, attribute = 0;
        qint64 worth = -1;
    };
    Dearest DearestItem(std::optional<qint64> first, std::optional<qint64> last);
    std::optional<QString> CoinFault(qint64 times, qint64 script, std::optional<qint64> first,
                                     std::optional<qint64> last);
    void ItemFaults();
    std::optional<std::size_t> DearestAttribute();
    void BonusFaults(const std::vector<qint64>& atts);

    Connection& c_;
    const Needs& needs_;
    std::vector<Fault> faults_;
    QSet<QString> kept_;
    std::vector<Reference> refs_;
    std::map<QString, TableRows> rows_;               // by the table's name in small letters
    std::map<QString, std::vector<qint64>> columns_;  // by Id, of every row
    std::map<QString, QSet<qint64>> keys_;
};

}  // namespace contentcheck::parts
