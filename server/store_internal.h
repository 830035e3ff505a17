#pragma once
// What the store's files share: how a record is kept in one text, and a
// count read by one query.
#include "datastore/connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace server::storerows {

// Each field followed by "|".
inline QString JoinRecord(const QStringList& fields) {
    QString s;
    for (const QString& f : fields) {
        s += f;
        s += QLatin1Char('|');
    }
    return s;
}

inline QStringList SplitRecord(const QString& text) {
    QStringList out = text.split(QLatin1Char('|'));
    if (!out.isEmpty()) out.removeLast();  // the piece after the last "|"
    return out;
}

inline int Count(Connection& conn, const QString& sql, const QVariantList& params = {}) {
    return conn.Query(sql, params).rows.at(0).at(0).toInt();
}

}  // namespace server::storerows
