#pragma once
// Builds the game data file from the readable content sources under data/.
//
// Content source format (one file per content table, named <Table>.txt,
// UTF-8 text):
//   - Lines starting with '#' are comments.
//   - A record is a run of "Column: value" lines; records are separated by
//     blank lines.
//   - A value continues on the following lines that are indented; folded
//     lines are joined with one space. "Column: |" starts a literal block
//     whose indented lines keep their line breaks (blank lines included).
//   - "~" alone is Null. Yes/no columns take True/False or Yes/No, or a
//     number as the game reads one: 0 is False, any other True.
//   - A file whose first line is "@columns A B C" holds one row per line,
//     values separated by blanks (for the join tables).
// Rebuilding an existing file replaces the content tables and keeps the
// character tables as they are. A file that cannot be read is moved aside
// (kept, never overwritten) and a new one made in its place.
//
// The content tool (bmbuild) first builds the content in memory and runs it
// through the check the game makes as it starts (datastore/contentcheck.h):
// content the game would refuse is refused there, before anything reaches
// the data file, with every fault at once, each naming its source file and
// the line of the damaged cell (the file alone for a row that is missing).
// What of the sources cannot be read is told with them: the check judges
// every row that could be read.
#include "datastore/contentcheck.h"
#include "model/bmerror.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace contentbuild {

struct ParsedTable {
    QString table;
    QString origin;  // the source it was read from, as errors name it
    // column name -> raw value (QString or Null); names that start with '@'
    // hold the lines the row and its columns start on
    std::vector<QMap<QString, QVariant>> rows;
};

// Parses one source, its bytes as they are in the file; errors name the file
// and line (a line with a byte that is no UTF-8 is one of them). With
// `faults`, each is added there ("file:line: what") and the parse goes on
// past it; without, the first is thrown.
ParsedTable ParseSource(const QString& table, const QByteArray& bytes, const QString& origin = QString(),
                        QStringList* faults = nullptr);
ParsedTable ParseSource(const QString& table, const QString& text, const QString& origin = QString(),
                        QStringList* faults = nullptr);

// A folder's sources as far as they could be read, and what could not be.
struct Sources {
    std::vector<ParsedTable> tables;
    QStringList faults;  // one a line ("file:line: what")
};
// Reads every <Table>.txt of a folder; throws only when there is no folder.
Sources ReadSources(const QString& dir);
// The same, what cannot be read thrown at once, one fault a line.
std::vector<ParsedTable> ReadFolder(const QString& dir);

enum class When {
    Always,   // the sources changed: write the content
    Lacking,  // write it only when the file lacks it (missing, empty, damaged,
              // a content table short of its source's rows, or content the
              // game's check refuses: datastore/contentcheck.h)
};

struct BuildOutcome {
    bool written = false;
    int rows = 0;      // content rows written
    QString setAside;  // where an unreadable file was moved, if it was
};

// Writes the content tables into the data file at outPath (created when
// missing), keyed with the password, as `when` says. With `check` (the
// game's needs: contentcheck::GameNeeds with the rows its maps make things
// from), the content is written only once it passes the check with them,
// and its faults are thrown, one a line ("file:line: what"); without, it is
// written as its cells' types allow (a test's file of a few tables). Sources
// that could not all be read are never written: their faults are thrown
// with those of their cells (and with `check`, the check's).
BuildOutcome Build(const Sources& content, const QString& outPath, const QString& password, When when,
                   const std::optional<contentcheck::Needs>& check = std::nullopt);
BuildOutcome Build(const std::vector<ParsedTable>& content, const QString& outPath, const QString& password,
                   When when, const std::optional<contentcheck::Needs>& check = std::nullopt);
// Always writes, unchecked; returns the number of rows written.
int BuildDataFile(const std::vector<ParsedTable>& content, const QString& outPath, const QString& password);
int BuildDataFile(const QString& contentDir, const QString& outPath, const QString& password);

}  // namespace contentbuild
