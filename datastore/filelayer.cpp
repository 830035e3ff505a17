/*
 * Wraps the engine's default file layer so that tests can watch disk traffic and make it fail.
 * Install copies the default layer, puts Open and Delete in its place, and registers the copy as
 * the new default. Open sets the real file just after a LayerFile header in the engine's buffer
 * and picks a method table to suit the real file's version. Each method passes straight to the
 * real file, with three exceptions: Write first asks every watcher, and Sync and a folder-syncing
 * Delete report the sync to the watchers.
 */
#include "datastore/filelayer.h"

#include <algorithm>
#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace filelayer {
namespace {

// Consulted on each write and sync of every file the layer opened, in the order the watchers were
// added.
std::vector<Watcher*> g_watchers;
// The layer this one sits on, found on the first Install and kept from then on.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_layer;

// The file as the engine sees it, and the real one right behind it.
struct LayerFile {
    // Must stay first: the engine hands over a pointer to base, and Layer casts it back to the
    // whole struct.
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // valid until the file is closed
    FileKind kind;
};

LayerFile* Layer(sqlite3_file* f) { return reinterpret_cast<LayerFile*>(f); }
sqlite3_file* Real(sqlite3_file* f) { return Layer(f)->real; }

// MAIN_DB is tested first, and a write-ahead log counts as a journal; flags of any kind not listed
// here, such as a temporary database, give Other.
FileKind KindOf(int flags) {
    if (flags & SQLITE_OPEN_MAIN_DB) return FileKind::Data;
    if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) return FileKind::Journal;
    if (flags & SQLITE_OPEN_SUBJOURNAL) return FileKind::StatementJournal;
    return FileKind::Other;
}

void Synced(FileKind kind) {
    for (Watcher* w : g_watchers) w->Sync(kind);
}

int Close(sqlite3_file* f) {
    sqlite3_file* r = Real(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), buf, n, at); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
    // A refusing watcher ends the write before the real file or any later watcher sees it, and its
    // code becomes the write's result.
    for (Watcher* w : g_watchers)
        if (const int refused = w->Write(Layer(f)->name, Layer(f)->kind, n)) return refused;
    return Real(f)->pMethods->xWrite(Real(f), buf, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) {
    // Watchers hear of the sync before it runs, whether or not it then succeeds.
    Synced(Layer(f)->kind);
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), at, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); }

// One table for each version of the real file's methods: the engine asks
// only for what the version it reads offers.
sqlite3_io_methods Methods(int version) {
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = Close;
    m.xRead = Read;
    m.xWrite = Write;
    m.xTruncate = Truncate;
    m.xSync = Sync;
    m.xFileSize = FileSize;
    m.xLock = Lock;
    m.xUnlock = Unlock;
    m.xCheckReservedLock = CheckReservedLock;
    m.xFileControl = FileControl;
    m.xSectorSize = SectorSize;
    m.xDeviceCharacteristics = DeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = ShmMap;
        m.xShmLock = ShmLock;
        m.xShmBarrier = ShmBarrier;
        m.xShmUnmap = ShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = Fetch;
        m.xUnfetch = Unfetch;
    }
    return m;
}
const sqlite3_io_methods kMethods[3] = {Methods(1), Methods(2), Methods(3)};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    LayerFile* file = Layer(f);
    // The real file's bytes start right after LayerFile, in the room Install added to szOsFile.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->name = name;
    file->kind = KindOf(flags);
    std::memset(file->real, 0, static_cast<std::size_t>(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // On a failure, or when the real file has no methods, our pMethods stays null, so the engine
    // never calls xClose on it.
    if (rc != SQLITE_OK || !file->real->pMethods) {
        f->pMethods = nullptr;
        return rc;
    }
    const int version = file->real->pMethods->iVersion;
    // Clamped to 1..3: for example, a real version of 4 gets the version-3 table, so the engine
    // never asks for a member this layer lacks.
    f->pMethods = &kMethods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    // The real layer syncs the folder itself.
    if (syncDir) Synced(FileKind::Journal);
    return g_real->xDelete(g_real, name, syncDir);
}
}  // namespace

void Install() {
    // Done only once: by a later call the default may be this layer itself, and copying it then
    // would make the layer its own real one.
    if (!g_real) {
        g_real = sqlite3_vfs_find(nullptr);
        // Every other call of the layer is the real one's, with its own data.
        g_layer = *g_real;
        g_layer.pNext = nullptr;
        g_layer.zName = "bm-file-layer";
        // Each file's room holds a LayerFile followed by the real file.
        g_layer.szOsFile = static_cast<int>(sizeof(LayerFile)) + g_real->szOsFile;
        g_layer.xOpen = Open;
        g_layer.xDelete = Delete;
    }
    // Registered again only when another layer has become the default, as after the engine
    // restarts; a flag of 1 makes it the default.
    if (sqlite3_vfs_find(nullptr) != &g_layer) sqlite3_vfs_register(&g_layer, 1);
}

bool ShowStatementJournals() { return sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 0) == SQLITE_OK; }

void AddWatcher(Watcher* watcher) {
    // A watcher already present is not added again, so it sees each call once.
    if (std::find(g_watchers.begin(), g_watchers.end(), watcher) == g_watchers.end()) g_watchers.push_back(watcher);
}

void RemoveWatcher(Watcher* watcher) {
    g_watchers.erase(std::remove(g_watchers.begin(), g_watchers.end(), watcher), g_watchers.end());
}

}  // namespace filelayer
