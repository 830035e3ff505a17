#include "server/passwords.h"

#include <QThread>
#include <sodium.h>

namespace server {

HashCost DefaultHashCost() { return {2, 19u * 1024u * 1024u}; }
HashCost TestHashCost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

int DefaultHashThreads() { return qMax(1, QThread::idealThreadCount() - 1); }

bool InitPasswords() { return sodium_init() >= 0; }

QString HashPassword(const QString& password, const HashCost& cost) {
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()), cost.opsLimit,
                              cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& stored, const QString& password) {
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = password.toUtf8();
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

QByteArray NewSessionKey(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned n = sizeof alphabet - 1;  // 62
    QByteArray key;
    while (key.size() < length) {
        unsigned char buf[32];
        randombytes_buf(buf, sizeof buf);
        for (unsigned char b : buf) {
            // 248 = 4 * 62: dropping the bytes above keeps every letter equally likely.
            if (b < 248 && key.size() < length) key.append(alphabet[b % n]);
        }
    }
    return key;
}

}  // namespace server
