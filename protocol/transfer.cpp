/*
 * Computes the digest that names a transfer, builds its token from number, digest and hand-out,
 * and reads a token back into its parts. Digest hashes each field in the wire's code page with "|"
 * after it, so both sides reach the same text.
 */
#include "protocol/transfer.h"

#include "protocol/wire.h"

#include <QCryptographicHash>

namespace transfer {

QString Digest(const QStringList& record) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& f : record) {
        h.addData(wire::ToWire(f));
        // The "|" after each field keeps ["ab","c"] and ["a","bc"] from hashing alike.
        h.addData(QByteArrayView("|"));
    }
    return QString::fromLatin1(h.result().toHex());
}

QString Token(qint64 number, const QString& digest, qint64 handOut) {
    QString t = QString::number(number) + QLatin1Char('-') + digest;
    if (handOut > 0) t += QLatin1Char('-') + QString::number(handOut);
    return t;
}

namespace {
// A whole number above 0 in plain decimal digits.
std::optional<qint64> Positive(const QString& text) {
    // At most 18 digits, so toLongLong cannot overflow a qint64.
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const qint64 v = text.toLongLong();
    // "0" or "000" passes the digit check but reads as 0, which is refused here.
    if (v <= 0) return std::nullopt;
    return v;
}
}  // namespace

std::optional<TokenParts> ParseToken(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('-'));
    if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
    const auto number = Positive(parts[0]);
    const QString& digest = parts[1];
    if (!number || digest.size() != 64) return std::nullopt;
    // Only lowercase hex, as Digest writes it; an uppercase digest is no token.
    for (const QChar c : digest)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    qint64 handOut = 0;
    if (parts.size() == 3) {
        const auto h = Positive(parts[2]);
        if (!h) return std::nullopt;
        handOut = *h;
    }
    return TokenParts{*number, digest, handOut};
}

}  // namespace transfer
