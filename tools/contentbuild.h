#pragma once
// Builds the game data file from the readable content sources under data/.
//
// Content source format (one file per content table, named <Table>.txt):
//   - Lines starting with '#' are comments.
//   - A record is a run of "Column: value" lines; records are separated by
//     blank lines.
//   - A value continues on the following lines that are indented; folded
//     lines are joined with one space. "Column: |" starts a literal block
//     whose indented lines keep their line breaks (blank lines included).
//   - "~" alone is Null. Yes/no columns take True/False, Yes/No or -1/0.
//   - A file whose first line is "@columns A B C" holds one row per line,
//     values separated by blanks (for the join tables).
// Rebuilding an existing file replaces the content tables and keeps the
// character tables as they are. A file that cannot be read is moved aside
// (kept, never overwritten) and a new one made in its place.
#include "model/bmerror.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <vector>

namespace contentbuild {

struct ParsedTable {
    QString table;
    std::vector<QMap<QString, QVariant>> rows;  // column name -> raw value (QString or Null)
};

// Parses one source text; errors name the file and line.
ParsedTable ParseSource(const QString& table, const QString& text, const QString& origin = QString());

// Reads every <Table>.txt of a folder.
std::vector<ParsedTable> ReadFolder(const QString& dir);

enum class When {
    Always,   // the sources changed: write the content
    Lacking,  // write it only when the file lacks it (missing, empty, damaged,
              // a content table short of its source's rows, or a cell the
              // game cannot read: datastore/contentcheck.h)
};

struct BuildOutcome {
    bool written = false;
    int rows = 0;      // content rows written
    QString setAside;  // where an unreadable file was moved, if it was
};

// Writes the content tables into the data file at outPath (created when
// missing), keyed with the password, as `when` says.
BuildOutcome Build(const std::vector<ParsedTable>& content, const QString& outPath, const QString& password,
                   When when);
// Always writes; returns the number of rows written.
int BuildDataFile(const std::vector<ParsedTable>& content, const QString& outPath, const QString& password);
int BuildDataFile(const QString& contentDir, const QString& outPath, const QString& password);

}  // namespace contentbuild
