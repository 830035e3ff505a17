#pragma once
// Pieces the online sub-windows share: the coloured status log and the
// guard of boxes whose text goes on the wire.
#include "model/numeric.h"

#include <QObject>
#include <QString>

class QTextEdit;
class QWidget;

namespace onlinewidgets {
// A read-only log on a dark page (its colours, white among them, are meant
// for one), with the given tool tip.
QTextEdit* StatusLog(QWidget* parent, const QString& name, const QString& toolTip);
// Appends text in a colour (&H00BBGGRR) in the display font, with a line
// end when asked; past 10000 characters the oldest 1000 go; the caret stays
// at the end so the log shows its last line.
void AppendStatus(QTextEdit* log, const QString& text, Int32 color, bool lineEnd = true);
// Installed on a box: swallows the key "|" and selects the whole text when
// the box gets the focus.
class SentBoxGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
// Guards a line or multi-line box (pasted "|" is taken out as well).
void GuardSentBox(QWidget* box);
}  // namespace onlinewidgets
