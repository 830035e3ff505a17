/*
 * Widget helpers for the game's forms. They cover palette colours from 0x00BBGGRR values,
 * plain-text labels, title and tooltip text fitted to the screen, centring on the screen, a length
 * limit on a text box, and reading its typed text back. FitLabel elides its text to the room left
 * inside its frame, margins and indent, and handles the tooltip itself when Cut() reports true.
 * ClickLabel emits clicked on a left release inside it. CachedScrollBar keeps up to kPictures
 * images of its idle look and puts down a matching one instead of asking the style to paint. It
 * paints normally whenever the pointer is involved or its style leaves see-through pixels.
 */
#include "shell/formkit.h"

#include "shell/bgrcolor.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QStyleOptionSlider>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

namespace formkit {

// Window and Button both take the colour, so plain widgets and buttons share it; autofill makes
// the widget paint it behind its children.
void SetBackColor(QWidget* w, Int32 bgr) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, BgrColor(bgr));
    pal.setColor(QPalette::Button, BgrColor(bgr));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void SetForeColor(QWidget* w, Int32 bgr) {
    QPalette pal = w->palette();
    // Setting all three groups keeps the colour when the window is inactive or the widget
    // disabled; WindowText colours labels and Text colours edit boxes.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText, BgrColor(bgr));
        pal.setColor(group, QPalette::Text, BgrColor(bgr));
    }
    w->setPalette(pal);
}

// Reads back the active WindowText colour, one of those SetForeColor writes.
QColor ForeColor(const QWidget* w) { return w->palette().color(QPalette::Active, QPalette::WindowText); }

QFont Font(const QString& family, double points, bool bold) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

namespace {
QLabel* MakePlain(QLabel* l, const QString& name, const QString& text, bool bordered) {
    l->setObjectName(name);
    // Plain text format makes markup-like text such as "<b>" show literally.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    if (bordered) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setLineWidth(1);
    }
    return l;
}

QFont TitleFont() {
    // Qt's font for MDI subwindow title bars, made bold, is the measure for title widths.
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    return f;
}
}  // namespace

QLabel* PlainLabel(const QString& name, const QString& text, QWidget* parent, bool bordered) {
    return MakePlain(new QLabel(parent), name, text, bordered);
}

// The title's width plus kTitleBarControls, the room kept for the bar's buttons.
int TitleBarWidth(const QString& title) { return QFontMetrics(TitleFont()).horizontalAdvance(title) + kTitleBarControls; }

QString FitTitle(const QString& title, int width) {
    // The title is elided in the middle to the width left after the controls.
    return FitText(title, QFontMetrics(TitleFont()), width - kTitleBarControls, Qt::ElideMiddle);
}

QString FitText(const QString& text, const QFontMetrics& fm, int width, Qt::TextElideMode cut) {
    // Text that fits comes back unchanged; a negative room is passed on as 0.
    return fm.horizontalAdvance(text) <= width ? text : fm.elidedText(text, cut, std::max(0, width));
}

int ScreenWidth(const QWidget* w) {
    // Falls back to the primary screen when there is no widget or it has no screen, and gives 0
    // when there is no screen at all.
    QScreen* s = w ? w->screen() : nullptr;
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().width() : 0;
}

// The screen's available width less one window frame on each side.
int WindowRoom(const QWidget* w) { return ScreenWidth(w) - 2 * kWindowFrame; }

QString ToolTipText(const QString& text, const QWidget* w) {
    // The tip's own frame and margins beside its text.
    const int width = WindowRoom(w) - 2 * kWindowFrame;
    // Lays the text out in the tooltip font and cuts it where each line breaks, so the tip carries
    // explicit line feeds and stays within the width.
    QTextLayout layout(text, QToolTip::font());
    QTextOption option;
    // Breaks at word boundaries, but inside a word when that word alone is wider than a line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // setLineWidth fixes where the line ends, and textStart and textLength then give its text.
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

void CenterOnScreen(QWidget* w) {
    QScreen* s = w->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    // With neither the widget's screen nor a primary screen, the window is left where it is.
    if (!s) return;
    const QRect avail = s->availableGeometry();
    // When the frame size is invalid, the widget's own size is used instead.
    const QSize size = w->frameGeometry().size().isValid() ? w->frameGeometry().size() : w->size();
    // The top-left corner is placed half the size up and to the left of the centre of the
    // available area.
    w->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
}

void LimitLength(QPlainTextEdit* box, int maxChars) {
    QTextDocument* doc = box->document();
    // What does not fit is cut from the text just typed or pasted, so the
    // text already there stays whole.
    QObject::connect(doc, &QTextDocument::contentsChange, box, [doc, maxChars](int position, int, int added) {
        // characterCount includes a final paragraph mark, hence the -1. For example, with a limit
        // of 10, 8 characters there and 5 pasted at position 8: count 14, excess 3, cut 3, so
        // positions 10 to 12 are removed.
        const int excess = doc->characterCount() - 1 - maxChars;
        // The removal below fires this signal again with added 0, and that call returns here.
        if (excess <= 0 || added <= 0) return;
        const int cut = std::min(excess, added);
        QTextCursor c(doc);
        c.setPosition(position + added - cut);
        c.setPosition(position + added, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });
}

QString TypedText(const QPlainTextEdit& box) {
    // The document's plain text would also turn no-break spaces into plain
    // ones; only its block and line breaks become line feeds here.
    QString text = box.document()->toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0xFDD0:  // the start and end marks of a frame
        case 0xFDD1:
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    return text;
}

}  // namespace formkit

FitLabel::FitLabel(const QString& name, const QString& text, QWidget* parent, bool bordered, int widest)
    : QLabel(parent), widest_(widest) {
    formkit::MakePlain(this, name, text, bordered);
}

QRect FitLabel::TextRoom() const {
    // The rectangle the text is drawn in: the contents less the margin on every side, and less the
    // indent on the aligned side.
    QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // A framed label without an indent of its own keeps half an x clear of
    // its frame.
    int indent = this->indent();
    // For example, with an 'x' 8 px wide and a margin of 0, the indent becomes 4.
    if (indent < 0 && frameWidth() > 0) indent = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (indent > 0) {
        // visualAlignment turns a leading or trailing alignment into left or right for the layout
        // direction.
        const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
        if (a & Qt::AlignLeft) r.setLeft(r.left() + indent);
        else if (a & Qt::AlignRight) r.setRight(r.right() - indent);
    }
    return r;
}

QString FitLabel::ShownText() const { return formkit::FitText(text(), fontMetrics(), TextRoom().width()); }

// The width is capped at widest_ so a long text cannot widen the form; the height is left
// unbounded.
QSize FitLabel::sizeHint() const { return QLabel::sizeHint().boundedTo(QSize(widest_, QWIDGETSIZE_MAX)); }

QSize FitLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint().boundedTo(QSize(widest_, QWIDGETSIZE_MAX));
}

bool FitLabel::event(QEvent* e) {
    // Only a label whose text is cut shows its own tooltip; any other event, or an uncut label,
    // goes to QLabel.
    if (e->type() == QEvent::ToolTip && Cut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), ShownToolTip(), this);
        return true;
    }
    return QLabel::event(e);
}

void FitLabel::paintEvent(QPaintEvent* e) {
    const QString shown = ShownText();
    // When the whole text fits, QLabel paints it as usual.
    if (shown == text()) {
        QLabel::paintEvent(e);
        return;
    }
    // Otherwise the frame and the elided text are drawn by hand into TextRoom, using the label's
    // palette, enabled state and foreground role.
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, TextRoom(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          option.palette, isEnabled(), shown, foregroundRole());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // Emitted only for a left-button release inside the label, so dragging off before release
    // gives no click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

bool CachedScrollBar::Look::operator==(const Look& o) const {
    // A kept picture is reused only when every one of these matches the bar now.
    return size == o.size && handle == o.handle && atMin == o.atMin && atMax == o.atMax && state == o.state &&
           palette == o.palette && style == o.style && ratio == o.ratio && direction == o.direction;
}

QStyleOptionSlider CachedScrollBar::Options() const {
    // As the bar paints itself with the pointer elsewhere.
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // All parts are drawn and none active, so the image shows the idle look.
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    return opt;
}

std::optional<CachedScrollBar::Look> CachedScrollBar::LookNow() const {
    // The pointer on the bar or a held button change which part of it is lit
    // or sunk, which only the bar itself knows.
    if (underMouse() || QGuiApplication::mouseButtons() != Qt::NoButton || isSliderDown()) return std::nullopt;
    const QStyleOptionSlider opt = Options();
    // The handle's rectangle stands in for value and range: bars at different positions differ in
    // it.
    return Look{size(),
                style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(),
                value() == maximum(),
                opt.state,
                palette().cacheKey(),
                style(),
                devicePixelRatio(),
                opt.direction};
}

QImage CachedScrollBar::Paint(QImage::Format format, qreal ratio) const {
    // The image is sized in device pixels; for example a 16×200 bar at ratio 1.5 gives 24×300, and
    // setting the ratio keeps the painter working in widget units.
    QImage image((QSizeF(size()) * ratio).toSize(), format);
    image.setDevicePixelRatio(ratio);
    // The image starts transparent, so Opaque can tell whether the style covered every pixel.
    image.fill(Qt::transparent);
    const QStyleOptionSlider opt = Options();
    QPainter p(&image);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
    return image;
}

namespace {
bool Opaque(const QImage& image) {
    // Any pixel with alpha below 255 makes the whole picture count as see-through.
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255) return false;
    }
    return true;
}
}  // namespace

void CachedScrollBar::paintEvent(QPaintEvent* e) {
    // A bar known to cover itself whole spares the boxes behind it their
    // paint each time it moves (the log's bar moves every tick).
    setAttribute(Qt::WA_OpaquePaintEvent, style() == opaqueStyle_);
    // A style already found see-through goes straight to the normal paint.
    const std::optional<Look> look = style() == seeThroughStyle_ ? std::nullopt : LookNow();
    if (!look) {
        QScrollBar::paintEvent(e);
        return;
    }
    QPainter painter(this);
    // The picture is painted in the form of the pixels it is put on, so that
    // every blend in it rounds as it would in place.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // An image target lends its own format, and a pixmap without alpha gives RGB32; anything else
    // keeps premultiplied ARGB.
    if (const QPaintDevice* target = painter.paintEngine()->paintDevice()) {
        if (target->devType() == QInternal::Image) format = static_cast<const QImage*>(target)->format();
        else if (target->devType() == QInternal::Pixmap && !static_cast<const QPixmap*>(target)->hasAlphaChannel())
            format = QImage::Format_RGB32;
    }
    const Picture* shown = nullptr;
    // A match needs both the same look and the same format; the last such match in the list wins.
    for (const Picture& p : pictures_)
        if (p.look == *look && p.image.format() == format) shown = &p;
    if (!shown) {
        // A bar with see-through parts would blend differently put down
        // whole than painted in place: such a style's bar is never kept.
        // Whether a style's bar is whole is learnt once.
        QImage image;
        if (style() != opaqueStyle_) {
            // A style not yet proven is painted once in ARGB to test whether it covers the whole
            // bar.
            image = Paint(QImage::Format_ARGB32_Premultiplied, look->ratio);
            if (!Opaque(image)) {
                seeThroughStyle_ = style();
                // The painter is ended before QScrollBar opens its own on the widget, and no
                // picture is kept.
                painter.end();
                QScrollBar::paintEvent(e);
                return;
            }
            // From now on this style skips the test when no kept picture matches.
            opaqueStyle_ = style();
        }
        // A new paint is needed when no test image was made, or when the target's format differs
        // from the test image's.
        if (image.isNull() || format != image.format()) image = Paint(format, look->ratio);
        // Up to kPictures are kept; after that nextPicture_ walks round the slots, replacing them
        // in turn.
        if (pictures_.size() < kPictures) {
            pictures_.push_back({*look, std::move(image)});
            shown = &pictures_.back();
        } else {
            pictures_[nextPicture_] = {*look, std::move(image)};
            shown = &pictures_[nextPicture_];
            nextPicture_ = (nextPicture_ + 1) % kPictures;
        }
    }
    // The image's device pixel ratio maps it back to the widget's size when drawn at the origin.
    painter.drawImage(QPoint(0, 0), shown->image);
}
