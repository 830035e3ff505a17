/*
 * Makes writes fail on demand through one watcher that every FullDisk shares on the engine's file
 * layer. The constructor installs the layer and adds the watcher, Fill points the watcher at a
 * folder and zeroes its count, Free empties the folder, and Refused reads the count.
 */
#include "support/full_disk.h"

#include "datastore/filelayer.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <string>

namespace {

// Refuses each write to a file in the folder named, as the disk would.
class Refusal : public filelayer::Watcher {
public:
    std::string folder;  // with a trailing "/"; empty: nothing is refused
    int code = SQLITE_FULL;
    int systemErrno = ENOSPC;
    int refused = 0;

    int Write(const char* path, filelayer::FileKind, int) override {
        // The match is by prefix: the trailing slash Fill adds keeps "/tmp/ab/x" unrefused when
        // "/tmp/a" is filled.
        if (folder.empty() || !path || std::strncmp(path, folder.c_str(), folder.size()) != 0) return 0;
        ++refused;
        errno = systemErrno;
        return code;
    }
};
Refusal g_state;

}  // namespace

FullDisk::FullDisk() {
    filelayer::Install();
    filelayer::AddWatcher(&g_state);
}
FullDisk::~FullDisk() { Free(); }

void FullDisk::Fill(const QString& folder, int code, int systemErrno) {
    g_state.folder = QDir(folder).absolutePath().toStdString() + "/";
    g_state.code = code ? code : SQLITE_FULL;
    g_state.systemErrno = systemErrno ? systemErrno : ENOSPC;
    g_state.refused = 0;
}

void FullDisk::Free() { g_state.folder.clear(); }

int FullDisk::Refused() const { return g_state.refused; }
