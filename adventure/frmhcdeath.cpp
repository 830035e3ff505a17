/*
 * Builds and shows a fixed-size screen that frees itself when closed, with a painted picture above
 * a centred, word-wrapped white message on black. The picture is drawn in code at the window's
 * full width, and the window is centred on the screen once its size is fixed.
 */
#include "adventure/frmhcdeath.h"

#include "shell/formkit.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// A dark picture of a fallen sword under a red sky, drawn so the screen
// needs no image file.
QPixmap DeathPicture(int w, int h) {
    QPixmap pm(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(40, 0, 0));
    sky.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(pm.rect(), sky);
    p.setPen(QPen(QColor(120, 120, 130), 6));
    p.drawLine(w / 2 - 90, h - 40, w / 2 + 90, h - 70);
    p.setPen(QPen(QColor(150, 110, 40), 10));
    p.drawLine(w / 2 + 60, h - 85, w / 2 + 75, h - 50);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 0, 0));
    p.drawEllipse(QPoint(w / 2, h / 3), 40, 40);
    return pm;
}
}  // namespace

QString frmHCDeath::DeathText() {
    return QStringLiteral("Darkness ensues as you try desparetly to remain conscious. A voice speaks to you, "
                          "\"It is not your time, my child. Perhaps in another time, another place, your destiny "
                          "will be different.\" You have been slain, another victim of the Forsaken!");
}

frmHCDeath::frmHCDeath(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmHCDeath"));
    setWindowTitle(QStringLiteral("You have DIED!!!!"));
    // The window deletes itself when closed, so a caller can create it with new and show it
    // without keeping the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    formkit::SetBackColor(this, 0);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 12);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // The picture is as wide as the window's fixed width. At 520 by 250 the blade runs from (170,
    // 210) to (350, 180), and the circle sits at (260, 83).
    picture->setPixmap(DeathPicture(520, 250));
    box->addWidget(picture);
    auto* text = formkit::PlainLabel(QStringLiteral("Label1"), DeathText(), this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(formkit::Font(QStringLiteral("Tempus Sans ITC"), 15.75));
    formkit::SetForeColor(text, 0xFFFFFF);
    formkit::SetBackColor(text, 0);
    text->setContentsMargins(16, 0, 16, 0);
    box->addWidget(text);
    // The 450 height leaves 200 pixels under the 250-pixel picture for the text and the layout's
    // 12-pixel bottom margin.
    setFixedSize(520, 450);
    formkit::CenterOnScreen(this);
}
