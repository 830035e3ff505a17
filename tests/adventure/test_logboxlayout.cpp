// The message log's own document layout beside the toolkit's: two boxes
// given the same lines, cuts, selections and scrolls must look, measure and
// answer hits alike; and a cut at the front leaves the kept lines alone.
#include "adventure/logboxlayout.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One action, replayed identically on the toolkit's box and on the box with the log's own layout.
struct Step {
    enum Kind { Append, Cut, Select, Scroll } kind;
    QString text;  // Append: the line
    QString font;  // Append
    QRgb color = 0;
    int a = 0, b = 0;  // Cut: characters; Select: from, to; Scroll: the bar's value (-1 its end)
};

// Both boxes get the same settings and size; only the document layout differs. The fixed size
// makes line wrapping identical. The own layout is given the viewport as its paint device so it
// measures fonts against the same device.
QTextEdit* MakeBox(bool ownLayout) {
    auto* box = new QTextEdit;
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setUndoRedoEnabled(false);
    box->setFont(QFont(QStringLiteral("Arial"), 9));
    if (ownLayout) {
        auto* layout = new LogBoxLayout(box->document());
        box->document()->setDocumentLayout(layout);
        layout->setPaintDevice(box->viewport());
    }
    box->setFixedSize(560, 398);
    box->show();
    return box;
}

void Apply(QTextEdit* box, const Step& s) {
    QTextDocument* doc = box->document();
    QTextCursor cur(doc);
    switch (s.kind) {
    case Step::Append: {
        // Each append ends in '\n', so each line is its own block and the document always ends in
        // an empty block.
        cur.movePosition(QTextCursor::End);
        QTextCharFormat f;
        f.setForeground(QColor(s.color));
        f.setFontFamilies({s.font});
        cur.insertText(s.text + QLatin1Char('\n'), f);
        break;
    }
    // A fresh cursor sits at position 0, so KeepAnchor selects [0, a) and the cut removes text
    // from the front.
    case Step::Cut:
        cur.setPosition(s.a, QTextCursor::KeepAnchor);
        cur.removeSelectedText();
        break;
    case Step::Select:
        cur.setPosition(s.a);
        cur.setPosition(s.b, QTextCursor::KeepAnchor);
        box->setTextCursor(cur);
        break;
    case Step::Scroll: {
        QScrollBar* bar = box->verticalScrollBar();
        // -1 scrolls to the end, as the log does after each line.
        bar->setValue(s.a < 0 ? bar->maximum() : s.a);
        break;
    }
    }
}

// Everything a player or the box itself can ask of the layout.
void ExpectAlike(QTextEdit* qt, QTextEdit* own, const QString& when) {
    SCOPED_TRACE(when.toStdString());
    // Lets pending relayouts and scroll-bar updates run before the boxes are compared.
    QCoreApplication::processEvents();
    QAbstractTextDocumentLayout* ql = qt->document()->documentLayout();
    QAbstractTextDocumentLayout* ol = own->document()->documentLayout();
    ASSERT_EQ(ql->documentSize(), ol->documentSize());
    ASSERT_EQ(qt->verticalScrollBar()->maximum(), own->verticalScrollBar()->maximum());
    ASSERT_EQ(qt->verticalScrollBar()->value(), own->verticalScrollBar()->value());
    for (QTextBlock q = qt->document()->begin(), o = own->document()->begin(); q.isValid(); q = q.next(), o = o.next()) {
        ASSERT_TRUE(o.isValid());
        ASSERT_EQ(ql->blockBoundingRect(q), ol->blockBoundingRect(o)) << "block " << q.blockNumber();
        ASSERT_EQ(q.layout()->lineCount(), o.layout()->lineCount()) << "block " << q.blockNumber();
        for (int i = 0; i < q.layout()->lineCount(); ++i)
            ASSERT_EQ(q.layout()->lineAt(i).rect(), o.layout()->lineAt(i).rect()) << "block " << q.blockNumber();
    }
    const QSizeF size = ql->documentSize();
    // Hit-tests a grid from just outside the top-left to past the document's size, with both
    // accuracies, so points outside the text must answer alike too.
    for (qreal y = -3; y < size.height() + 6; y += 2.5)
        for (qreal x = -2; x < size.width() + 4; x += 7.5)
            for (const Qt::HitTestAccuracy a : {Qt::FuzzyHit, Qt::ExactHit})
                ASSERT_EQ(ql->hitTest({x, y}, a), ol->hitTest({x, y}, a)) << "at " << x << "," << y;
    // The rendered pixels must be identical, not just the geometry.
    const QImage qi = qt->grab().toImage(), oi = own->grab().toImage();
    ASSERT_EQ(qi.size(), oi.size());
    ASSERT_TRUE(qi == oi) << "the boxes look different";
}

// Words of lengths 3 to 9 in turn, e.g. Words(3, 'a') is "aaa aaaa aaaaa".
QString Words(int n, QChar letter) {
    QStringList w;
    for (int i = 0; i < n; ++i) w << QString(3 + i % 7, letter);
    return w.join(QLatin1Char(' '));
}

TEST(LogBoxLayout, LaysOutDrawsAndHitsAsTheToolkitsOwnLayout) {
    const QString arial = QStringLiteral("Arial"), courier = QStringLiteral("Courier New"),
                  times = QStringLiteral("Times New Roman");
    std::vector<Step> steps = {
        {Step::Append, QStringLiteral("You enter the village."), arial, 0xFF0000},
        {Step::Append, QString(), arial, 0x000000},
        {Step::Append, Words(40, QLatin1Char('w')), courier, 0x00AA00},  // wraps over lines
        {Step::Append, QString(300, QLatin1Char('x')), times, 0x0000FF},  // one word wider than the box
        {Step::Append, QStringLiteral("\u05E9\u05DC\u05D5\u05DD and then English"), arial, 0x333333},
    };
    // Lines whose index is divisible by 3 use Courier and the rest Arial. The colours are
    // multiples of 0x102030.
    for (int i = 0; i < 60; ++i)
        steps.push_back({Step::Append, Words(2 + i % 9, QChar(u'a' + i % 26)), i % 3 ? arial : courier,
                         static_cast<QRgb>(0x102030 * (i % 5))});
    steps.push_back({Step::Scroll, {}, {}, 0, -1});
    steps.push_back({Step::Cut, {}, {}, 0, 30});   // into the wrapped line's middle
    steps.push_back({Step::Cut, {}, {}, 0, 400});  // whole lines and the head of one
    steps.push_back({Step::Scroll, {}, {}, 0, -1});
    steps.push_back({Step::Select, {}, {}, 120, 400});
    steps.push_back({Step::Scroll, {}, {}, 0, 150});
    for (int i = 0; i < 6; ++i)
        steps.push_back({Step::Append, Words(5, QLatin1Char('k')), times, 0x884400});
    steps.push_back({Step::Cut, {}, {}, 0, 1});  // the first line's first letter alone
    steps.push_back({Step::Scroll, {}, {}, 0, -1});

    std::unique_ptr<QTextEdit> qt(MakeBox(false)), own(MakeBox(true));
    ASSERT_NE(dynamic_cast<LogBoxLayout*>(own->document()->documentLayout()), nullptr);
    ExpectAlike(qt.get(), own.get(), QStringLiteral("empty"));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Apply(qt.get(), steps[i]);
        Apply(own.get(), steps[i]);
        // Compares after each of the first six steps, after every step that is not an append, and
        // after every tenth step.
        if (i < 6 || steps[i].kind != Step::Append || i % 10 == 0)
            ExpectAlike(qt.get(), own.get(), QStringLiteral("after step %1").arg(i));
    }
    // A new width lays every line out again.
    qt->setFixedSize(431, 300);
    own->setFixedSize(431, 300);
    ExpectAlike(qt.get(), own.get(), QStringLiteral("narrower"));
}

TEST(LogBoxLayout, ACutAtTheFrontLeavesTheKeptLinesWhereTheyWereLaidOut) {
    std::unique_ptr<QTextEdit> own(MakeBox(true));
    for (int i = 0; i < 80; ++i) Apply(own.get(), {Step::Append, Words(4, QChar(u'a' + i % 26)), "Arial", 0});
    QCoreApplication::processEvents();
    QTextDocument* doc = own->document();
    // Every kept line after the one the cut goes into, as it stands.
    const int cutAt = doc->findBlockByNumber(10).position() + 3;
    // Records each kept block's layout object and its stored position before the cut.
    std::vector<std::pair<const QTextLayout*, QPointF>> kept;
    for (QTextBlock b = doc->findBlockByNumber(11); b.isValid(); b = b.next())
        kept.emplace_back(b.layout(), b.layout()->position());
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const QRectF before = layout->blockBoundingRect(doc->findBlockByNumber(11));
    const QRectF nextBefore = layout->blockBoundingRect(doc->findBlockByNumber(12));

    Apply(own.get(), {Step::Cut, {}, {}, 0, cutAt});
    QTextBlock b = doc->findBlockByNumber(1);
    for (const auto& [lines, position] : kept) {
        ASSERT_TRUE(b.isValid());
        // The same layout object at the same position shows the kept lines were neither laid out
        // again nor moved internally.
        EXPECT_EQ(b.layout(), lines);
        EXPECT_EQ(b.layout()->position(), position) << "block " << b.blockNumber();
        b = b.next();
    }
    // ... while the box shows them moved up by the lines cut.
    const QRectF after = layout->blockBoundingRect(doc->findBlockByNumber(1));
    const QRectF nextAfter = layout->blockBoundingRect(doc->findBlockByNumber(2));
    EXPECT_LT(after.top(), before.top());
    EXPECT_EQ(nextAfter.top() - after.top(), nextBefore.top() - before.top());
}

}  // namespace
