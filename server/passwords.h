#pragma once
// Password hashes (Argon2id, salt and parameters inside the stored text) and
// session keys from the system's cryptographic random source.
#include <QByteArray>
#include <QString>
#include <cstddef>

namespace server {

struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
};
// The cost of a new hash: two passes over 19 MiB.
HashCost DefaultHashCost();
// The cheapest cost the library allows, for tests only.
HashCost TestHashCost();

// Threads for password hashing unless told otherwise: every core but one,
// at least one.
int DefaultHashThreads();

// False when the library cannot start (then nothing here may be used).
bool InitPasswords();
// The stored form of a password; empty when hashing failed.
QString HashPassword(const QString& password, const HashCost& cost);
// Constant-time check of a password against its stored form.
bool VerifyPassword(const QString& stored, const QString& password);
// The same on bytes, as they cross to a hash worker: the password in UTF-8,
// the stored form as its Latin-1 text.
QByteArray HashPasswordUtf8(const QByteArray& password, const HashCost& cost);
bool VerifyPasswordUtf8(const QByteArray& stored, const QByteArray& password);
// Whether text has the shape of a stored form (not whether it is one).
bool LooksLikeStoredHash(const QByteArray& text);
// A fresh session key: letters and digits only, so never "|".
QByteArray NewSessionKey(int length);

}  // namespace server
