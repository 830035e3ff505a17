/*
 * Lays out the log's blocks once and keeps their positions, in 1/64 px, in a space whose front is
 * later cut away; shift_ turns kept positions into shown ones for every read. documentChanged
 * clears the changed blocks' layouts, then does one of three things: lays everything out again for
 * a new width, lays out a new front and sets it just above the first kept block, or lays out and
 * moves the blocks after a change until one already stands in place. Measure then derives the
 * size, and width_ of -1 means nothing is laid out.
 */
#include "adventure/logboxlayout.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <climits>

namespace {
using Fixed = qint64;
// The toolkit's layout keeps places in 1/64 px, cut towards zero.
Fixed ToFixed(qreal r) { return static_cast<Fixed>(r * 64.0); }
qreal ToReal(Fixed f) { return static_cast<qreal>(f) / 64.0; }

// Turns a logical alignment into a visual one: no horizontal flag means left, and in right-to-left
// text a non-absolute left and right swap and are marked absolute, so AlignLeft there yields
// AlignRight | AlignAbsolute.
Qt::Alignment VisualAlignment(Qt::LayoutDirection dir, Qt::Alignment align) {
    if (!(align & Qt::AlignHorizontal_Mask)) align |= Qt::AlignLeft;
    if (!(align & Qt::AlignAbsolute) && (align & (Qt::AlignLeft | Qt::AlignRight))) {
        if (dir == Qt::RightToLeft) align ^= (Qt::AlignLeft | Qt::AlignRight);
        align |= Qt::AlignAbsolute;
    }
    return align;
}

// A line's advance and its foot below its top, as the toolkit's layout
// counts them for the block's line height rule.
struct LineHeights {
    // advance is how far the next line's top lies below this one's, bottom is this line's foot,
    // and adjustment is taken off the line's place within its slot.
    Fixed advance, bottom, adjustment;
};
LineHeights HeightsOf(const QTextBlockFormat& format, const QTextLine& line, qreal scaling) {
    // The natural height rounded up to a whole pixel: ascent 11.2, descent 2.9 and leading 0.5
    // give 14.6, so 15.
    const qreal raw = std::ceil(line.ascent() + line.descent() + line.leading());
    LineHeights h{ToFixed(format.lineHeight(raw, scaling)), ToFixed(format.lineHeight(line.height(), scaling)), 0};
    const int type = format.lineHeightType();
    // A fixed height puts the baseline at four fifths of the advance: an advance of 20 px (1280)
    // with ascent 12 and no leading gives 768 - 1024 = -256, so the line sits 4 px lower. A
    // minimum height keeps the natural height minus the advance.
    if (type == QTextBlockFormat::FixedHeight)
        h.adjustment = ToFixed(line.ascent() + std::max(line.leading(), 0.0)) - (h.advance * 4) / 5;
    else if (type == QTextBlockFormat::MinimumHeight)
        h.adjustment = ToFixed(line.height()) - h.advance;
    return h;
}

// The resolution paint devices are scaled against: 96 when the application forces it, else the
// primary screen's logical vertical DPI, 100 with no screen.
int DefaultDpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return qRound(screen->logicalDotsPerInchY());
    return 100;
}
}  // namespace

LogBoxLayout::LogBoxLayout(QTextDocument* doc) : QAbstractTextDocumentLayout(doc) {}

LogBoxLayout::Fixed LogBoxLayout::Margin() const {
    qreal margin = document()->documentMargin();
    if (const QPaintDevice* device = paintDevice()) margin = margin * device->logicalDpiY() / DefaultDpi();
    // Rounds to the nearest whole pixel: 4.3 px is 275, plus 32 is 307, masked to 256, which is 4
    // px.
    return (ToFixed(margin) + 32) & -64;
}

qreal LogBoxLayout::Scaling() const {
    const QPaintDevice* device = paintDevice();
    return device && device->logicalDpiY() != DefaultDpi() ? static_cast<qreal>(device->logicalDpiY()) / DefaultDpi()
                                                           : 1.0;
}

LogBoxLayout::Fixed LogBoxLayout::ContentWidth() const {
    return ToFixed(document()->pageSize().width()) - 2 * Margin();
}

LogBoxLayout::Fixed LogBoxLayout::Top(const QTextBlock& block) { return ToFixed(block.layout()->position().y()); }

// Where the next block starts: below the last line's advance, or its foot
// where that reaches further.
LogBoxLayout::Fixed LogBoxLayout::End(const QTextBlock& block) const {
    const QTextLayout* tl = block.layout();
    if (tl->lineCount() == 0) return Top(block);
    const QTextLine last = tl->lineAt(tl->lineCount() - 1);
    const LineHeights h = HeightsOf(block.blockFormat(), last, Scaling());
    // Adding adjustment back undoes the offset LayOutBlock gave the last line, giving its slot's
    // top.
    return Top(block) + ToFixed(last.y()) + h.adjustment + std::max(h.advance, h.bottom);
}

void LogBoxLayout::MoveBlock(const QTextBlock& block, Fixed top) {
    QTextLayout* tl = block.layout();
    // Lines are placed relative to the layout's position, so moving it moves every line without
    // laying them out again.
    tl->setPosition(QPointF(tl->position().x(), ToReal(top)));
}

LogBoxLayout::Fixed LogBoxLayout::LayOutBlock(const QTextBlock& block, Fixed top) {
    QTextLayout* tl = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const QTextDocument* doc = document();
    const Qt::LayoutDirection dir = block.textDirection();
    QTextOption option = doc->defaultTextOption();
    option.setTextDirection(dir);
    option.setTabs(format.tabPositions());
    Qt::Alignment align = doc->defaultTextOption().alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment)) align = format.alignment();
    option.setAlignment(VisualAlignment(dir, align));
    if (format.nonBreakableLines() || doc->pageSize().width() < 0) option.setWrapMode(QTextOption::ManualWrap);
    tl->setTextOption(option);
    const bool anywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    const Fixed margin = Margin();
    const Fixed width = ContentWidth();
    const qreal scaling = Scaling();
    tl->setPosition(QPointF(ToReal(margin), ToReal(top)));
    Fixed y = top;
    Fixed bottom = 0;
    tl->beginLayout();
    for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(ToReal(width));
        if (ToFixed(line.naturalTextWidth()) > width) {
            // A word wider than the box: broken anywhere, as the toolkit does.
            if (anywhere) {
                option.setWrapMode(QTextOption::WrapAnywhere);
                tl->setTextOption(option);
            }
            // The line takes the wider of its text and the box, so text that still cannot break
            // overflows the box.
            line.setLineWidth(std::max(line.naturalTextWidth(), ToReal(width)));
            if (anywhere) {
                option.setWrapMode(QTextOption::WordWrap);
                tl->setTextOption(option);
            }
        }
        const LineHeights h = HeightsOf(format, line, scaling);
        // Lines stand relative to the block's top; the adjustment shifts a line within its slot
        // while y advances by whole slots.
        line.setPosition(QPointF(0, ToReal(y - top - h.adjustment)));
        bottom = y + h.bottom;
        y += h.advance;
        if (ToFixed(line.x() + line.naturalTextWidth()) > width) wide_ = true;
    }
    tl->endLayout();
    return std::max(y, bottom);
}

void LogBoxLayout::documentChanged(int from, int /*charsRemoved*/, int charsAdded) {
    QTextDocument* doc = document();
    const QTextBlock start = doc->findBlock(from);
    // Clears the layouts from the block holding `from` through the one holding the last added
    // character; an empty layout is how the passes below tell which blocks need laying out.
    QTextBlock end = doc->findBlock(std::max(0, from + charsAdded - 1));
    if (end.isValid()) end = end.next();
    for (QTextBlock b = start; b.isValid() && b != end; b = b.next()) b.clearLayout();
    // Without a page size nothing is laid out; draw, hitTest and blockBoundingRect treat width_ of
    // -1 as empty.
    if (doc->pageSize().isNull()) {
        width_ = -1;  // laid out afresh once the box has a size
        return;
    }

    const Fixed margin = Margin();
    QRectF changed(QPointF(0, 0), QSizeF(INT_MAX, INT_MAX));
    if (ContentWidth() != width_) {
        // A new width: every line again, from the top.
        width_ = ContentWidth();
        wide_ = false;
        shift_ = 0;
        Fixed y = margin;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) y = LayOutBlock(b, y);
    } else if (!start.isValid()) {
        return;
    } else if (start == doc->begin()) {
        // The front changed (the log's cut): its new lines end where the
        // first kept line stands, which keeps its place.
        Fixed y = 0;
        QTextBlock b = start;
        for (; b.isValid() && b.layout()->lineCount() == 0; b = b.next()) y = LayOutBlock(b, y);
        // With the first kept block's top at 5000 and new lines totalling 800, offset is 4200 and
        // the front spans 4200 to 5000; shift_ of 4200 minus the margin shows its top at the
        // margin. With no kept block the front starts at the margin.
        const Fixed offset = b.isValid() ? Top(b) - y : margin;
        for (QTextBlock m = start; m != b; m = m.next()) MoveBlock(m, Top(m) + offset);
        shift_ = offset - margin;
    } else {
        // Lines after the change are laid out as they come; kept lines
        // below a change of height move with it.
        Fixed y = End(start.previous());
        // start is not the first block here, so its previous block exists and its end is where
        // start belongs; repainting begins there as shown.
        changed.setTop(ToReal(y - shift_));
        for (QTextBlock b = start; b.isValid(); b = b.next()) {
            if (b.layout()->lineCount() == 0) {
                y = LayOutBlock(b, y);
                continue;
            }
            // A kept block already in place means every block below is too, so the walk stops.
            if (Top(b) == y) break;
            MoveBlock(b, y);
            y = End(b);
        }
    }
    Measure();
    emit update(changed);
}

void LogBoxLayout::Measure() {
    const QTextDocument* doc = document();
    const Fixed margin = Margin();
    Fixed contents = 0;
    // wide_ stays set while some line is still wider than the content width, so later changes scan
    // again.
    if (wide_) {
        // Only a line wider than the box widens the document: look for one.
        wide_ = false;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QTextLayout* tl = b.layout();
            for (int i = 0; i < tl->lineCount(); ++i)
                contents = std::max(contents, ToFixed(tl->lineAt(i).x() + tl->lineAt(i).naturalTextWidth()));
        }
        wide_ = contents > width_;
    }
    // The last block's kept end, made shown by shift_, plus the bottom margin.
    const Fixed height = End(doc->lastBlock()) - shift_ + margin;
    const QSizeF size(ToReal(std::max(width_, contents) + 2 * margin), ToReal(height));
    if (size == size_) return;
    size_ = size;
    emit documentSizeChanged(size_);
}

QPointF LogBoxLayout::ShownPosition(const QTextBlock& block) const {
    return block.layout()->position() - QPointF(0, ToReal(shift_));
}

QRectF LogBoxLayout::ShownRect(const QTextBlock& block) const {
    return block.layout()->boundingRect().translated(ShownPosition(block));
}

QTextBlock LogBoxLayout::BlockReaching(qreal y) const {
    const QTextDocument* doc = document();
    // A binary search that needs shown bottoms growing with block number: with bottoms 20, 40, 60
    // and y = 40, block 1 is found, the upper of two blocks meeting at 40.
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (ShownRect(doc->findBlockByNumber(mid)).bottom() >= y)
            hi = mid;
        else
            lo = mid + 1;
    }
    return doc->findBlockByNumber(lo);
}

QRectF LogBoxLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid() || width_ < 0 || block.layout()->lineCount() == 0) return QRectF();
    QRectF rect = block.layout()->boundingRect();
    rect.moveTopLeft(ShownPosition(block));
    return rect;
}

QRectF LogBoxLayout::frameBoundingRect(QTextFrame* frame) const {
    if (frame != document()->rootFrame()) return QRectF();
    return QRectF(QPointF(0, 0), size_);
}

int LogBoxLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const QTextDocument* doc = document();
    if (width_ < 0) return accuracy == Qt::ExactHit ? -1 : 0;
    // The first block that reaches down to the point: on the line between
    // two blocks the upper one is hit.
    const QTextBlock block = BlockReaching(point.y());
    const QRectF box = ShownRect(block);
    const int last = doc->rootFrame()->lastPosition();
    // Outside the block's lines a fuzzy hit snaps to the block's start, or to just past its end,
    // capped at the last position.
    if (point.y() < box.top()) return accuracy == Qt::ExactHit ? -1 : block.position();
    if (point.y() > box.bottom()) return accuracy == Qt::ExactHit ? -1 : std::min(block.position() + block.length(), last);

    const QTextLayout* tl = block.layout();
    const QPointF pos = point - ShownPosition(block);
    bool exact = false;
    int off = 0;
    // A point between lines, as in a leading gap, lands at the end of the line above: lines above
    // raise off to their end, and a later line's start is never less.
    for (int i = 0; i < tl->lineCount(); ++i) {
        const QTextLine line = tl->lineAt(i);
        const QRectF lr = line.naturalTextRect();
        if (lr.top() > pos.y()) {
            off = std::min(off, line.textStart());
        } else if (lr.bottom() <= pos.y()) {
            off = std::max(off, line.textStart() + line.textLength());
        } else {
            exact = lr.left() <= pos.x() && lr.right() >= pos.x();
            off = line.xToCursor(pos.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                  : QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    if (accuracy == Qt::ExactHit && !exact) return -1;
    return std::clamp(block.position() + off, 0, last);
}

void LogBoxLayout::draw(QPainter* painter, const PaintContext& context) {
    if (width_ < 0) return;
    const QTextDocument* doc = document();
    const qreal margin = ToReal(Margin());
    // The area between the side margins, full height; drawing is clipped to it and to the
    // context's clip.
    const QRectF frame(QPointF(margin, 0), QSizeF(size_.width() - 2 * margin, size_.height()));
    const QRectF clip = context.clip.isValid() ? (context.clip & frame) : frame;
    const QPointF offset(0, -ToReal(shift_));
    // From the first block whose lines reach into the clip: a font's
    // negative leading lets a block's lines reach into the next one's.
    for (QTextBlock b = context.clip.isValid() ? BlockReaching(context.clip.top()) : doc->begin(); b.isValid();
         b = b.next()) {
        const QTextLayout* tl = b.layout();
        const QRectF r = ShownRect(b);
        if (context.clip.isValid() && r.top() > context.clip.bottom()) break;
        if (context.clip.isValid() && r.bottom() < context.clip.y()) continue;

        QList<QTextLayout::FormatRange> selections;
        const int at = b.position();
        const int length = b.length();
        for (const Selection& s : context.selections) {
            const int from = s.cursor.selectionStart() - at;
            const int to = s.cursor.selectionEnd() - at;
            if (from < length && to > 0 && to > from) {
                selections.append({from, to - from, s.format});
            } else if (!s.cursor.hasSelection() && s.format.hasProperty(QTextFormat::FullWidthSelection) &&
                       b.contains(s.cursor.position())) {
                // A full-width format with no selection highlights the cursor's whole line: in a
                // block of length 11 (ten characters and the separator), a line from 0 of length
                // 10 grows to 11.
                const QTextLine line = tl->lineForTextPosition(s.cursor.position() - at);
                QTextLayout::FormatRange o{line.textStart(), line.textLength(), s.format};
                if (o.start + o.length == length - 1) ++o.length;  // the line break too
                selections.append(o);
            }
        }
        const QPen pen = painter->pen();
        painter->setPen(context.palette.color(QPalette::Text));
        tl->draw(painter, offset, selections, clip);
        // The block whose positions hold the cursor draws it, with the width from a cursorWidth
        // property when set, else 1 px.
        if (context.cursorPosition >= at && context.cursorPosition < at + length) {
            const QVariant width = property("cursorWidth");
            tl->drawCursor(painter, offset, context.cursorPosition - at, width.isValid() ? width.toInt() : 1);
        }
        painter->setPen(pen);
    }
}
