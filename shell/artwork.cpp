/*
 * Paints the game's pictures with QPainter at run time rather than loading them. Logo stacks its
 * layers in paint order, each covering the last: a sky gradient, a glowing moon, far hills, a lit
 * tower, two nearer bands of hills, a gold outlined title and a thin border. AppIcon draws a
 * gold-rimmed shield holding the same tower at four square sizes. Hills and DrawTower are the
 * shared helpers. Nearly every coordinate is a fraction of the target size, so the pictures scale.
 */
#include "shell/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace artwork {
namespace {

// A line of hills across the banner: a gentle sum of waves so the moor looks
// drawn by hand rather than ruled.
QPainterPath Hills(const QSizeF& s, double base, double height, double phase) {
    // Starting at the bottom-left corner lets the closed path fill everything below the wave line.
    QPainterPath path;
    path.moveTo(0, s.height());
    // i runs to 60 inclusive, so the last of the 61 points lands exactly on the right edge.
    const int steps = 60;
    for (int i = 0; i <= steps; ++i) {
        const double x = s.width() * i / steps;
        // t spans 0 to about 2π across the width, so each sine's factor (1.3, 2.9, 5.1) is its
        // number of waves across the banner.
        const double t = x / s.width() * 6.2832;
        // The weights sum to 1, so y stays within base ± height; for example the first band of a
        // 100-px-tall logo (base 72, height 12) keeps its ridge between 60 and 84.
        const double y = base - height * (0.55 * std::sin(t * 1.3 + phase) + 0.3 * std::sin(t * 2.9 + phase * 2) +
                                          0.15 * std::sin(t * 5.1 + phase * 3));
        path.lineTo(x, y);
    }
    // Dropping to the bottom-right corner lets closeSubpath seal the shape along the bottom edge.
    path.lineTo(s.width(), s.height());
    path.closeSubpath();
    return path;
}

// Fills the body and the battlements as one path in the stone colour, then a window in the light
// colour.
void DrawTower(QPainter& p, const QRectF& r, const QColor& stone, const QColor& light) {
    QPainterPath tower;
    tower.addRect(r);
    // Battlements.
    const double w = r.width() / 5.0;
    // w is a fifth of the width; i = 0, 2 and 4 put three w-by-w merlons on top, with gaps at the
    // second and fourth fifths.
    for (int i = 0; i < 5; i += 2) tower.addRect(QRectF(r.left() + i * w, r.top() - w, w, w));
    p.fillPath(tower, stone);
    // The window is centred across the tower, starts a quarter of the way down, and is about
    // two-thirds of a merlon wide and 1.1 merlons tall.
    p.fillRect(QRectF(r.center().x() - w / 3, r.top() + r.height() * 0.25, w * 0.66, w * 1.1), light);
}

}  // namespace

QPixmap Logo(const QSize& size) {
    // The pixmap is not filled first: the sky gradient paints every pixel of it.
    QPixmap pm(size);
    const QSizeF s(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0.0, QColor(0x1B, 0x22, 0x4A));
    sky.setColorAt(0.55, QColor(0x7A, 0x4E, 0x6E));
    sky.setColorAt(0.85, QColor(0xE8, 0x9A, 0x4C));
    p.fillRect(pm.rect(), sky);

    // A low moon behind the hills.
    QRadialGradient moon(QPointF(s.width() * 0.78, s.height() * 0.48), s.height() * 0.28);
    moon.setColorAt(0.0, QColor(0xFF, 0xF4, 0xD6));
    moon.setColorAt(0.6, QColor(0xFF, 0xE0, 0xA0, 200));
    moon.setColorAt(1.0, QColor(0xFF, 0xE0, 0xA0, 0));
    p.setBrush(moon);
    // With no pen the ellipse gets no outline, only the gradient fill.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s.width() * 0.78, s.height() * 0.48), s.height() * 0.28, s.height() * 0.28);

    p.fillPath(Hills(s, s.height() * 0.72, s.height() * 0.12, 0.4), QColor(0x4B, 0x3B, 0x4E));
    // The tower is drawn over the far hills and under the two nearer bands painted after it.
    DrawTower(p, QRectF(s.width() * 0.12, s.height() * 0.38, s.height() * 0.13, s.height() * 0.34),
              QColor(0x2A, 0x22, 0x30), QColor(0xFF, 0xC8, 0x5A));
    p.fillPath(Hills(s, s.height() * 0.85, s.height() * 0.1, 2.1), QColor(0x3A, 0x4A, 0x2C));
    p.fillPath(Hills(s, s.height() * 0.97, s.height() * 0.06, 4.0), QColor(0x24, 0x30, 0x1C));

    QFont title(QStringLiteral("Times New Roman"));
    title.setBold(true);
    // The pixel size is 42% of the banner height, so the word grows with the banner.
    title.setPixelSize(static_cast<int>(s.height() * 0.42));
    QPainterPath text;
    const QFontMetricsF fm(title);
    const QString word = QStringLiteral("Brindlemoor");
    const double tw = fm.horizontalAdvance(word);
    // The word is centred across the width by its advance, with its baseline placed a little below
    // mid-height.
    text.addText(QPointF((s.width() - tw) / 2, s.height() * 0.5 + fm.ascent() / 2.6), title, word);
    // The dark outline is at least 2 px wide, and grows as height/40 on banners taller than 80 px.
    p.setPen(QPen(QColor(0x20, 0x10, 0x08), std::max(2.0, s.height() / 40.0)));
    QLinearGradient gold(0, s.height() * 0.2, 0, s.height() * 0.7);
    gold.setColorAt(0.0, QColor(0xFF, 0xF0, 0xB0));
    gold.setColorAt(1.0, QColor(0xD8, 0x9A, 0x2A));
    p.setBrush(gold);
    // drawPath strokes the glyph outlines with the dark pen and fills them with the gold brush.
    p.drawPath(text);

    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by 1 px, the 2-px pen's stroke runs from 0 to 2 and so stays inside the pixmap.
    p.drawRect(QRectF(1, 1, s.width() - 2, s.height() - 2));
    return pm;
}

QIcon AppIcon() {
    QIcon icon;
    // The same shield is drawn at each size, and each pixmap is added to the one icon.
    for (int side : {16, 32, 48, 64}) {
        QPixmap pm(side, side);
        // A transparent fill lets the corners outside the shield show through.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Shapes are laid out on a 64-unit grid and scaled by k; at 16 px, k is 0.25.
        const double k = side / 64.0;
        QPainterPath shield;
        // The path runs from the top point to the right shoulder, curves down to the bottom point
        // at 61 and up to the left shoulder; closeSubpath then returns it to the top.
        shield.moveTo(32 * k, 3 * k);
        shield.lineTo(58 * k, 11 * k);
        shield.cubicTo(58 * k, 38 * k, 48 * k, 52 * k, 32 * k, 61 * k);
        shield.cubicTo(16 * k, 52 * k, 6 * k, 38 * k, 6 * k, 11 * k);
        shield.closeSubpath();
        QLinearGradient g(0, 0, 0, side);
        g.setColorAt(0.0, QColor(0x3B, 0x4E, 0x8C));
        g.setColorAt(1.0, QColor(0x1B, 0x22, 0x4A));
        // The gold rim is 3 px at 64 px and never thinner than 1 px.
        p.setPen(QPen(QColor(0xD8, 0x9A, 0x2A), std::max(1.0, 3 * k)));
        p.setBrush(g);
        p.drawPath(shield);
        DrawTower(p, QRectF(25 * k, 24 * k, 14 * k, 24 * k), QColor(0xE8, 0xE0, 0xC8), QColor(0xE8, 0x9A, 0x4C));
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace artwork
