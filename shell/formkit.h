#pragma once
// Small helpers the game's windows share for their look: colours, fonts,
// bordered labels, centring and a clickable picture.
#include "model/numeric.h"

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QString>
#include <optional>
#include <vector>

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

// A scroll bar that keeps the last few pictures it painted, one for each
// place and size of its handle, and puts one down again when it looks the
// same. A box that grows and is cut every tick while it stays scrolled to
// its end repaints its bar every tick, between a handful of looks, and the
// style's gradients and long lines are among the dearest things a window
// paints. While the pointer is on the bar or a button is held, the bar paints
// as usual; so does the bar of a style that leaves parts of it see-through.
class CachedScrollBar : public QScrollBar {
public:
    explicit CachedScrollBar(Qt::Orientation o, QWidget* parent = nullptr) : QScrollBar(o, parent) {}

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // Everything of the bar its picture depends on.
    struct Look {
        QSize size;
        QRect handle;
        bool atMin = false, atMax = false;
        QStyle::State state;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        qreal ratio = 1;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Look& o) const;
    };
    QStyleOptionSlider Options() const;
    std::optional<Look> LookNow() const;
    QImage Paint(QImage::Format format, qreal ratio) const;
    struct Picture {
        Look look;
        QImage image;
    };
    static constexpr std::size_t kPictures = 8;
    std::vector<Picture> pictures_;
    std::size_t nextPicture_ = 0;
    const QStyle* seeThroughStyle_ = nullptr;
    const QStyle* opaqueStyle_ = nullptr;
};
