#pragma once
// Whether a data file can serve the game, judged by reading it only, and the
// errors that tell a player what is wrong with it and how to mend it.
#include "model/bmerror.h"

#include <QString>
#include <QStringList>

class Connection;

namespace datafile {

enum class State {
    Missing,     // no file at the path
    Unreadable,  // damaged, not a data file of the game, or keyed otherwise
    NoContent,   // a readable data file without (all of) the game content
    Usable,      // readable, with every table of the game content
};

// Opens the file and reads it only: nothing is written to it. Errors other
// than these states (the file busy, not permitted) go to the caller.
State Inspect(const QString& path, const QString& password);

// The names of every table and index the open file holds.
QStringList Names(Connection& c);
// The content tables missing from those names (none for a usable file).
QStringList MissingContent(const QStringList& names);
// True when the engine finds every page of the open file sound. Reads the
// whole file: for the rare moments before the file is changed in form.
bool Intact(Connection& c);
// True when the open file is shorter than its own header says: cut short,
// as by a copy that stopped. Reads the header only.
bool CutShort(Connection& c, const QString& path);
// True when the failure code means the file itself is not a sound data file
// (as opposed to busy, locked or not permitted).
bool IsDamageCode(int code);

// The errors, in words a player can act on, naming the file and how to
// build it (or its content) again.
BMError MissingError(const QString& path);
BMError UnreadableError(const QString& path);
BMError NoContentError(const QString& path);
// A file whose content holds a damaged cell or lacks a row the game needs;
// `faults` say which (contentcheck::Describe), the first few of them told.
BMError DamagedContentError(const QString& path, const QStringList& faults);

// Where an unreadable file is moved before a new one is made in its place:
// beside it, under a name no file has yet.
QString SetAsidePath(const QString& path);

}  // namespace datafile
