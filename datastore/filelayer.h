#pragma once
// A layer under the files the database engine opens: it passes every call on
// to the machine's own layer and shows each write and sync to the watchers
// put on it, which may refuse a write as a failing disk would. The game never
// puts it in place; tests fill a disk with it, and the bench counts what a
// save sends to the disk.

namespace filelayer {

// What the engine opened a file as.
enum class FileKind { Data, Journal, StatementJournal, Other };

class Watcher {
public:
    virtual ~Watcher() = default;
    // A write of bytes to a file (path null for one without a name): 0 lets
    // it go on, any other value is the engine's result code it fails with
    // (the watcher sets errno as the system would).
    virtual int Write(const char* /*path*/, FileKind /*kind*/, int /*bytes*/) { return 0; }
    // A sync the engine asked for: of a file, or of a journal's folder after
    // the journal's deletion.
    virtual void Sync(FileKind /*kind*/) {}
};

// Puts the layer under every file opened from now on, as the engine's
// default; once is enough, unless the engine was shut down and started
// again since (its start makes the machine's own layer the default again).
void Install();
// A statement's copies of the pages it changes, kept so that the statement
// alone can be undone, reach the layer as a file of the kind
// StatementJournal at once, on a connection that keeps its temporary files
// on disk (PRAGMA temp_store = FILE); every other connection keeps them in
// memory, unseen, as ever. Only before the engine starts; false after.
bool ShowStatementJournals();
// Watchers see each call in the order they were added; the first to refuse
// a write refuses it. A watcher stays until it is removed.
void AddWatcher(Watcher* watcher);
void RemoveWatcher(Watcher* watcher);

}  // namespace filelayer
