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
class QFontMetrics;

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
// A title that names something of any length, as a window `width` pixels
// wide shows it: cut in its middle where it is too long, so that both its
// start and its end stay in the title bar.
QString FitTitle(const QString& title, int width);

// `text` as it fits `width` pixels of `fm`: whole where it fits, else cut
// with an ellipsis (at its end, or in its middle to keep both ends).
QString FitText(const QString& text, const QFontMetrics& fm, int width, Qt::TextElideMode cut = Qt::ElideRight);
// The width a window may take on the screen it is on (or will be shown on).
int ScreenWidth(const QWidget* w);
// The width a window's inside may take there: the screen's less the frame a
// window manager draws at each side.
constexpr int kWindowFrame = 8;
int WindowRoom(const QWidget* w);
// `text` as a tool tip over `w` shows it whole: in lines no wider than the
// screen, broken between words, or inside a word wider than the screen.
QString ToolTipText(const QString& text, const QWidget* w);
// The most room a name asks of its window's layout: a label or row that is
// given more by the window's other controls still takes it.
constexpr int kNameWidest = 240;
}  // namespace formkit

// A one-line label for a text of any length that a player or the online
// server chose, a name above all: where its room is too narrow it shows the
// text cut with an ellipsis and, on the pointer, the whole text as its tool
// tip. text() stays the whole text. It asks its layout for no more than
// `widest` pixels, so that no name widens the window it sits in.
class FitLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString shownText READ ShownText)
    Q_PROPERTY(QString shownToolTip READ ShownToolTip)
public:
    // As formkit::PlainLabel makes a label.
    FitLabel(const QString& name, const QString& text, QWidget* parent, bool bordered = false,
             int widest = formkit::kNameWidest);
    // The text as drawn now.
    QString ShownText() const;
    bool Cut() const { return ShownText() != text(); }
    // The tool tip the pointer shows: the whole text while it is cut (in
    // lines where the screen is too narrow for it), else the label's own.
    QString ShownToolTip() const { return Cut() ? formkit::ToolTipText(text(), this) : toolTip(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Where the text is drawn, as the plain label draws it.
    QRect TextRoom() const;
    int widest_;
};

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
