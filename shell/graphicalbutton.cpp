/*
 * Paints a push button itself in its own face colour instead of using the style's drawing. Each
 * paint fills the face, draws a one-pixel bevel whose light and dark sides swap while the button
 * is down, and adds an inner shadow. It then draws the caption, engraved when disabled, and a
 * style focus frame. SetFaceColor sets both the painted colour and the resting colour. With
 * SetPressedLook, press and release switch the painted colour between the pressed colour and the
 * resting colour.
 */
#include "shell/graphicalbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

GraphicalButton::GraphicalButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    SetFaceColor(QColor(0xC0, 0xC0, 0xC0));
    // Keeps the button from becoming the dialog's default when it gets focus, so Enter does not
    // click it.
    setAutoDefault(false);
}

void GraphicalButton::SetFaceColor(const QColor& c) {
    face_ = c;
    rest_ = c;
    update();
}

// Only stores the colour; nothing repaints until the next press. Once set, the pressed look stays
// on.
void GraphicalButton::SetPressedLook(const QColor& pressed) {
    pressed_ = pressed;
    pressedLook_ = true;
}

QSize GraphicalButton::sizeHint() const {
    const QFontMetrics fm(font());
    QSize s = fm.size(Qt::TextShowMnemonic, text());
    // Caption size plus padding, e.g. 40x14 text gives 56x26.
    return QSize(s.width() + 16, s.height() + 12);
}

void GraphicalButton::mousePressEvent(QMouseEvent* e) {
    if (pressedLook_) {
        face_ = pressed_;
        update();
    }
    // The face colour changes before the base class handles the press, so the repaint it triggers
    // already uses the pressed colour.
    QPushButton::mousePressEvent(e);
}

void GraphicalButton::mouseReleaseEvent(QMouseEvent* e) {
    if (pressedLook_) {
        face_ = rest_;
        update();
    }
    // The click follows the release.
    QPushButton::mouseReleaseEvent(e);
}

void GraphicalButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, face_);
    // isDown is true while the mouse holds the button, and also when it is pressed from the
    // keyboard.
    const bool sunken = isDown();
    const QColor light = sunken ? QColor(0x40, 0x40, 0x40) : QColor(Qt::white);
    const QColor dark = sunken ? QColor(Qt::white) : QColor(0x40, 0x40, 0x40);
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // Second, darker line just inside the bottom and right edges, drawn in the face colour made
    // darker.
    p.setPen(face_.darker(130));
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);

    // Text sits 3 pixels inside the border and moves one pixel down and right when sunken, so it
    // looks pushed in.
    QRect textRect = r.adjusted(3, 3, -3, -3);
    if (sunken) textRect.translate(1, 1);
    p.setFont(font());
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap, text());
    } else {
        // Engraved grey text, as disabled captions are drawn on these faces.
        p.setPen(Qt::white);
        p.drawText(textRect.translated(1, 1), Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap, text());
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        // Inset 4 pixels so the focus frame falls inside the bevel and the shadow.
        fr.rect = r.adjusted(4, 4, -4, -4);
        fr.backgroundColor = face_;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
    }
}
