/*
 * Hashes passwords with Argon2id through libsodium into one text that carries its own salt and
 * cost, checks passwords against that text, and makes session keys from libsodium's random source.
 * The QString functions turn the password into UTF-8, pass it to the byte functions and then zero
 * that UTF-8 copy. InitPasswords has to succeed before any other call here.
 */
#include "server/passwords.h"

#include <QThread>
#include <algorithm>
#include <sodium.h>

namespace server {

HashCost DefaultHashCost() { return {2, 19u * 1024u * 1024u}; }
HashCost TestHashCost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

int DefaultHashThreads() { return qMax(1, QThread::idealThreadCount() - 1); }

bool InitPasswords() { return sodium_init() >= 0; }

QByteArray HashPasswordUtf8(const QByteArray& password, const HashCost& cost) {
    // The buffer has room for the longest stored form and its closing NUL; QByteArray(out) reads
    // up to that NUL.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.constData(), static_cast<unsigned long long>(password.size()),
                              cost.opsLimit, cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QByteArray();
    return QByteArray(out);
}

bool VerifyPasswordUtf8(const QByteArray& stored, const QByteArray& password) {
    // libsodium reads the stored form up to its NUL and allows at most crypto_pwhash_STRBYTES
    // bytes with it, so a longer or empty text is refused before the call.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(stored.constData(), password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}

bool LooksLikeStoredHash(const QByteArray& text) {
    if (!text.startsWith("$argon2id$") || text.size() >= crypto_pwhash_STRBYTES) return false;
    // Only printable ASCII other than space passes, so text with a space, a control character or
    // any byte of 0x80 and up is refused.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

QString HashPassword(const QString& password, const HashCost& cost) {
    QByteArray pw = password.toUtf8();
    const QByteArray out = HashPasswordUtf8(pw, cost);
    sodium_memzero(pw.data(), static_cast<std::size_t>(pw.size()));
    // The stored form is ASCII, so Latin-1 keeps it byte for byte.
    return out.isEmpty() ? QString() : QString::fromLatin1(out);
}

bool VerifyPassword(const QString& stored, const QString& password) {
    QByteArray pw = password.toUtf8();
    const bool ok = VerifyPasswordUtf8(stored.toLatin1(), pw);
    sodium_memzero(pw.data(), static_cast<std::size_t>(pw.size()));
    return ok;
}

QByteArray NewSessionKey(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned n = sizeof alphabet - 1;  // 62
    QByteArray key;
    // About 31 of every 32 bytes are kept, so one batch nearly always covers a short key; a length
    // of 0 or less gives an empty key.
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
