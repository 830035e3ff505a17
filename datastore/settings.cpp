/*
 * Gives the data file's password: the value stored under datastore/password in the settings, or
 * the built-in default when none is stored.
 */
#include "datastore/settings.h"

#include <QSettings>

namespace dbsettings {
QString DefaultDatabasePassword() { return QStringLiteral("m4kqv7pe8tzw"); }

QString DatabasePassword() {
    QSettings s(QStringLiteral("Brindlemoor"), QStringLiteral("Brindlemoor"));
    return s.value(QStringLiteral("datastore/password"), DefaultDatabasePassword()).toString();
}
}  // namespace dbsettings
