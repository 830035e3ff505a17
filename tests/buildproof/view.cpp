/*
 * Builds a local widget and shows it; the widget is destroyed when the function returns.
 */
#include "view.h"

#include <QWidget>

void ShowProofWindow() {
    QWidget w;
    w.show();
}
