#pragma once
// A disk that fills up when a test says so. It sits under every file the
// database engine opens (as the engine's default file layer) and passes
// everything through, until Fill() names a folder: from then on each write
// to a file in that folder fails as the disk would fail it (a full disk by
// default), until Free(). Reads go on as before, so a program that is
// refused can still look at what the file holds.
//
// Install it before the files are opened: a file opened earlier is not under
// it. It stays installed, passing everything through, for the rest of the
// test program.
#include <QString>

class FullDisk {
public:
    FullDisk();
    ~FullDisk();  // frees the disk
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // code: the engine's result for each refused write (SQLITE_FULL, or an
    // I/O error such as SQLITE_IOERR_WRITE); systemErrno: what the system
    // reports for it (ENOSPC for a full disk).
    void Fill(const QString& folder, int code = 0, int systemErrno = 0);
    void Free();
    // Writes refused since the last Fill().
    int Refused() const;
};
