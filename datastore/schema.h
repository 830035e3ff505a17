#pragma once
// The tables and columns of the game data file.
#include <QString>
#include <QStringList>
#include <vector>

class Connection;

// How the program reads a column.
enum class ColumnKind { Whole16, Whole32, Boolean, Text, Number };

// What a text of the game content is to the player, which bounds its
// length: a name in a list or a caption, a line printed in the log (what is
// said, an effect's message), or a description. Longer texts are refused
// when the file is checked: a text box lays one unbroken word out in a time
// that grows with the square of its length, and a million letters kept the
// game busy for a minute with no window.
enum class TextUse { Any, Name, Line, Description };
// The most characters a text of that use may hold; 0 for any length.
int MostCharacters(TextUse use);
// "a name", "a line", "a description".
QString TextUseWords(TextUse use);

struct ColumnDef {
    QString name;
    QString type;  // SQL type: INTEGER (16/32-bit and yes/no), TEXT, NUMERIC (untyped numbers)
    bool nullable = false;
    ColumnKind kind = ColumnKind::Whole32;
    TextUse use = TextUse::Any;  // for a text of the content
};

struct TableDef {
    QString name;
    bool characterTable = false;  // written by the program; kept when content is rebuilt
    QString key;                  // primary key column, if the table has one
    std::vector<ColumnDef> columns;
};

namespace schema {
const std::vector<TableDef>& Tables();
const TableDef* Find(const QString& table);
// CREATE TABLE statement for a table (IF NOT EXISTS when ifMissing).
QString CreateSql(const TableDef& t, bool ifMissing = false);
// The indexes of the columns the data store looks rows up by, other than
// the primary keys (CREATE INDEX IF NOT EXISTS statements).
QStringList IndexSql();
// What a file made by an older build lacks, given the names of the tables
// and indexes it holds: the character tables it does not hold yet and the
// columns its character tables lack (read from the file; the rows already
// there take NULL where the column may be empty, else 0 or the empty text),
// then the indexes it does not hold. Empty for a file of this build.
QStringList UpgradeSql(Connection& file, const QStringList& present);
}  // namespace schema
