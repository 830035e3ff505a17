/*
 * Returns a fixed string, using only QString and no widget header.
 */
#include <QString>

QString CleanRule() { return QStringLiteral("rule"); }
