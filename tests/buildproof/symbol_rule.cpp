/*
 * Shows the proof window through view.h, which names no widget header, and then returns a fixed
 * string.
 */
#include "view.h"

#include <QString>

QString SymbolRule() {
    ShowProofWindow();
    return QStringLiteral("rule");
}
