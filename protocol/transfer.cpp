#include "protocol/transfer.h"

#include "protocol/wire.h"

#include <QCryptographicHash>

namespace transfer {

QString Digest(const QStringList& record) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& f : record) {
        h.addData(wire::ToWire(f));
        h.addData(QByteArrayView("|"));
    }
    return QString::fromLatin1(h.result().toHex());
}

QString Token(qint64 number, const QString& digest) { return QString::number(number) + QLatin1Char('-') + digest; }

std::optional<TokenParts> ParseToken(const QString& token) {
    const qsizetype dash = token.indexOf(QLatin1Char('-'));
    if (dash <= 0) return std::nullopt;
    bool ok = false;
    const qint64 number = token.left(dash).toLongLong(&ok);
    const QString digest = token.mid(dash + 1);
    if (!ok || number <= 0 || digest.size() != 64) return std::nullopt;
    for (const QChar c : digest)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    return TokenParts{number, digest};
}

}  // namespace transfer
