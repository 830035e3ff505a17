/*
 * Reports whether a widget is visible, reaching QWidget through its module-qualified header.
 */
#include <QtWidgets/QWidget>

bool HeaderRule(const QWidget& w) { return w.isVisible(); }
