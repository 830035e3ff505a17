#pragma once
// One running game per user: a lock file in the user's runtime folder.
#include <QString>
#include <memory>

class QLockFile;

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    // True when no other instance holds the lock; the lock is then held
    // until this object goes away.
    bool Acquire();
    static QString LockPath();

private:
    std::unique_ptr<QLockFile> lock_;
};
