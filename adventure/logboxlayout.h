#pragma once
// The message log's document layout. The log's text only grows at its end
// and loses lines at its front, thousands of times in a long fight. The
// toolkit's own layout keeps every line at its place from the top, so each
// cut at the front moves every kept line, and each append walks the lines
// since its last check point. This one keeps each line where it was laid
// out and counts the front's place apart: a cut lays out again only the
// line it cut into, an append only the new lines.
//
// It lays out and draws a plain document (one frame, blocks in the default
// block format, as the log is) exactly as the toolkit's layout does: the
// same lines at the same places, painted, selected and hit alike.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

class LogBoxLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit LogBoxLayout(QTextDocument* doc);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return size_; }
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Places in 1/64 px, as the toolkit's layout counts them.
    using Fixed = qint64;
    Fixed Margin() const;
    Fixed ContentWidth() const;
    qreal Scaling() const;
    // Lays the block out with its top at `top` (kept coordinates) and
    // returns where the next block starts.
    Fixed LayOutBlock(const QTextBlock& block, Fixed top);
    static Fixed Top(const QTextBlock& block);
    Fixed End(const QTextBlock& block) const;
    static void MoveBlock(const QTextBlock& block, Fixed top);
    // The first block whose lines reach down to `y` (shown), else the last.
    QTextBlock BlockReaching(qreal y) const;
    QPointF ShownPosition(const QTextBlock& block) const;
    // The block's lines where they are shown.
    QRectF ShownRect(const QTextBlock& block) const;
    void Measure();

    // A line's place as kept minus its place as shown: what the front has
    // lost since the whole document was last laid out.
    Fixed shift_ = 0;
    Fixed width_ = -1;  // the content width the blocks were laid out for
    bool wide_ = false;  // a line was wider than the content width
    QSizeF size_;
};
