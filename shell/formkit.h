#pragma once
// Small helpers the game's windows share for their look: colours, fonts,
// bordered labels, centring and a clickable picture.
#include "model/numeric.h"

#include <QLabel>
#include <QString>

class QWidget;
class QFont;

namespace formkit {
// Background (Window role, filled) and text colour of a widget.
void SetBackColor(QWidget* w, Int32 bgr);
void SetForeColor(QWidget* w, Int32 bgr);
QColor ForeColor(const QWidget* w);
// A font by family and point size (the game's sizes are fractional).
QFont Font(const QString& family, double points, bool bold = false);
// A label that shows its text exactly as given (never as markup), with a
// border when asked for.
QLabel* PlainLabel(const QString& name, const QString& text, QWidget* parent, bool bordered = false);
// Places a top-level window in the middle of its screen.
void CenterOnScreen(QWidget* w);
// The least width of a window whose title bar shows `title` whole: the
// title in a bold face beside the window manager's icon and its three
// buttons, which take this much room on the desktops the game meets.
constexpr int kTitleBarControls = 150;
int TitleBarWidth(const QString& title);
}  // namespace formkit

// A picture that reacts to a click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class QPlainTextEdit;
namespace formkit {
// Keeps a multi-line text box to at most maxChars characters, as typed or
// pasted.
void LimitLength(QPlainTextEdit* box, int maxChars);
// The box's text as typed, no-break spaces kept; its line breaks become
// line feeds.
QString TypedText(const QPlainTextEdit& box);
}  // namespace formkit
