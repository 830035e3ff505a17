/*
 * Implements the ending window: a fixed-size dialog with a painted picture and two text boxes
 * stacked in the same place, driven by an EndSequence held by value. The first showing after a
 * load runs Form_Load. Form_Load resets the sequence, copies both columns' text, carets and
 * visibility into the boxes, and starts a 30 ms timer. Each tick advances the sequence and copies
 * back only what can change: the first caret always, and the visibility and second caret when the
 * swap happens. Closing stops the timer and clears the loaded flag. InstallEndingWindow registers
 * a callback that builds the window on the stack and runs it modally.
 */
#include "story/frmend.h"

#include "adventure/adventurecore.h"
#include "shell/bgrcolor.h"
#include "shell/formkit.h"
#include "shell/modalrun.h"
#include "story/storyservices.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

// Twips as this screen's pixels (15 to a pixel).
int Px(int twips) { return twips / 15; }

// Both boxes get the same geometry, so only their visibility decides which column is seen. Scroll
// bars are off, and the text moves only through ensureCursorVisible.
QTextEdit* StoryBox(const QString& name, QWidget* parent) {
    auto* box = new QTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAcceptRichText(false);
    box->setFrameShape(QFrame::NoFrame);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFont(formkit::Font(QStringLiteral("Arial"), 9.75, true));
    // The white story needs a dark page: the window's own black.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::white);
    box->setPalette(pal);
    // With integer twip division the box sits at x 592, y 8 and measures 193 by 449 pixels.
    box->setGeometry(Px(8880), Px(120), Px(2895), Px(6735));
    return box;
}

// Positions of the rules count CR LF as two characters; the box holds one
// paragraph break in its place.
int Box_Position(const QString& text, int pos) {
    // Only CR LF pairs lying wholly before pos are counted. For "ab\r\ncd" with pos 5 (the d), the
    // one pair gives 4, which is the d's index in "ab\ncd".
    int breaks = 0;
    for (int i = 0; i + 1 < pos && i + 1 < text.size(); ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n') ++breaks;
    return pos - breaks;
}

}  // namespace

// Paints the picture with no randomness, so every call with the same size gives the same picture.
QPixmap Ending_Picture(int width, int height) {
    QPixmap pix(width, height);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(8, 0, 0));
    sky.setColorAt(0.55, QColor(90, 10, 0));
    sky.setColorAt(0.75, QColor(220, 80, 0));
    sky.setColorAt(1.0, QColor(255, 190, 40));
    p.fillRect(pix.rect(), sky);
    // The glow of the lake of fire.
    QRadialGradient glow(width / 2.0, height, width * 0.7);
    glow.setColorAt(0.0, QColor(255, 230, 120, 200));
    glow.setColorAt(1.0, QColor(255, 60, 0, 0));
    p.fillRect(QRectF(0, height * 0.6, width, height * 0.4), glow);
    // The floating island and its hanging roots of stone.
    QPainterPath island;
    // The island's upper edge sits at 58% of the height. Its three curves close back at the left
    // start point, and the lowest root tip hangs 150 pixels below at the centre.
    const double top = height * 0.58;
    island.moveTo(width * 0.12, top);
    island.cubicTo(width * 0.35, top - 12, width * 0.65, top - 12, width * 0.88, top);
    island.cubicTo(width * 0.70, top + 40, width * 0.60, top + 110, width * 0.50, top + 150);
    island.cubicTo(width * 0.42, top + 100, width * 0.28, top + 50, width * 0.12, top);
    p.fillPath(island, QColor(20, 8, 6));
    // The blade standing in the rock, where the last fight ended.
    p.setPen(QPen(QColor(230, 230, 240), 4));
    // The blade, crossguard and grip are all measured up from the island top: the blade spans 8 to
    // 120 pixels above it, the guard is 44 pixels wide at 110, and the grip runs from 112 to 140.
    p.drawLine(QPointF(width * 0.5, top - 8), QPointF(width * 0.5, top - 120));
    p.setPen(QPen(QColor(150, 110, 40), 6));
    p.drawLine(QPointF(width * 0.5 - 22, top - 110), QPointF(width * 0.5 + 22, top - 110));
    p.setPen(QPen(QColor(70, 40, 20), 5));
    p.drawLine(QPointF(width * 0.5, top - 112), QPointF(width * 0.5, top - 140));
    // Embers rising.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        // The positions come from fixed multipliers modulo 1000. For i = 11 that gives 1067 % 1000
        // = 67, so x is 6.7% of the width.
        const double x = (i * 97 % 1000) / 1000.0 * width;
        const double y = (i * 61 % 1000) / 1000.0 * height * 0.9;
        p.setBrush(QColor(255, 120 + (i * 13) % 120, 30, 90 + (i * 7) % 160));
        p.drawEllipse(QPointF(x, y), 1.5 + (i % 3), 1.5 + (i % 3));
    }
    return pix;
}

frmEnd::frmEnd(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEnd"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // At 15 twips a pixel the window is 789 by 463 pixels.
    setFixedSize(Px(11835), Px(6945));
    setModal(true);
    formkit::SetBackColor(this, 0x000000);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, Px(9000), Px(6960));
    Image1->setPixmap(Ending_Picture(Image1->width(), Image1->height()));

    txtEnd = StoryBox(QStringLiteral("txtEnd"), this);
    txtEnd2 = StoryBox(QStringLiteral("txtEnd2"), this);
    // This hides the second box to match the sequence, whose constructor also starts the second
    // column invisible.
    txtEnd2->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // At 30 ms a tick, the 199 waiting ticks at the end of the text take about six seconds before
    // the columns swap.
    Timer1->setInterval(30);
    connect(Timer1, &QTimer::timeout, this, &frmEnd::Timer1_Timer);
}

void frmEnd::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The loaded flag keeps a repeated show event from restarting a sequence already under way.
    if (!loaded_) Form_Load();
}

void frmEnd::done(int r) {
    // Closing unloads the sequence: the next showing starts over.
    Timer1->stop();
    loaded_ = false;
    QDialog::done(r);
}

void frmEnd::Form_Load() {
    loaded_ = true;
    formkit::CenterOnScreen(this);
    // Assigning a fresh EndSequence resets the counter, the carets, both texts and the timer flag
    // before Form_Load fills them again.
    seq_ = story::EndSequence();
    seq_.Form_Load();
    Mirror_All();
    Timer1->start();
}

void frmEnd::Display(const QString& text, Int32 color) {
    seq_.Display(text, color);
    Mirror_All();
}

// The text must be copied before the carets, because Mirror_Text clears each box and Mirror_Caret
// clamps to the document's current length.
void frmEnd::Mirror_All() {
    Mirror_Text(txtEnd, seq_.txtEnd);
    Mirror_Text(txtEnd2, seq_.txtEnd2);
    Mirror_Caret(txtEnd, seq_.txtEnd);
    Mirror_Caret(txtEnd2, seq_.txtEnd2);
    txtEnd->setVisible(seq_.txtEnd.visible);
    txtEnd2->setVisible(seq_.txtEnd2.visible);
}

void frmEnd::Timer1_Timer() {
    seq_.Timer1_Timer();
    // The QTimer is stopped once the sequence turns its own flag off, which happens on the swap
    // tick.
    if (!seq_.Timer1Enabled) Timer1->stop();
    Mirror_Caret(txtEnd, seq_.txtEnd);
    // The widget's visibility differs from the model only on the swap tick, so only then are both
    // visibilities and the second caret copied again.
    if (txtEnd2->isVisible() != seq_.txtEnd2.visible) {
        txtEnd->setVisible(seq_.txtEnd.visible);
        txtEnd2->setVisible(seq_.txtEnd2.visible);
        Mirror_Caret(txtEnd2, seq_.txtEnd2);
    }
}

// The box is rebuilt from the spans alone. Each span gets its own font with Arial as a fallback,
// and its colour is passed through BgrColor. Each CR LF becomes a single break here, which
// Box_Position makes up for.
void frmEnd::Mirror_Text(QTextEdit* box, const story::EndBox& model) {
    box->clear();
    QTextCursor cursor(box->document());
    for (const story::EndBox::Span& s : model.spans) {
        QTextCharFormat format;
        format.setFontFamilies({s.font, QStringLiteral("Arial")});
        format.setForeground(BgrColor(s.color));
        QString part = model.text.mid(s.start, s.length);
        part.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        cursor.insertText(part, format);
    }
}

void frmEnd::Mirror_Caret(QTextEdit* box, const story::EndBox& model) {
    QTextCursor cursor = box->textCursor();
    // The document's count includes the final paragraph separator, hence the minus one. The max
    // keeps an empty box at position 0.
    const int last = box->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(Box_Position(model.text, model.caret), 0, std::max(0, last)));
    box->setTextCursor(cursor);
    // This is what scrolls the column, since the boxes have no scroll bars.
    box->ensureCursorVisible();
}

void InstallEndingWindow() {
    story::SetEndingOpener([](AdventureCore& core) {
        // If the view is not a QWidget, the cast gives a null parent. The window lives only until
        // RunModal returns.
        frmEnd window(dynamic_cast<QWidget*>(core.View()));
        formkit::RunModal(window);
    });
}
