#include "shell/formkit.h"

#include "shell/vbcolor.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QScreen>
#include <QWidget>

namespace formkit {

void SetBackColor(QWidget* w, Int32 bgr) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, VBColor(bgr));
    pal.setColor(QPalette::Button, VBColor(bgr));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void SetForeColor(QWidget* w, Int32 bgr) {
    QPalette pal = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText, VBColor(bgr));
        pal.setColor(group, QPalette::Text, VBColor(bgr));
    }
    w->setPalette(pal);
}

QColor ForeColor(const QWidget* w) { return w->palette().color(QPalette::Active, QPalette::WindowText); }

QFont Font(const QString& family, double points, bool bold) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* PlainLabel(const QString& name, const QString& text, QWidget* parent, bool bordered) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    if (bordered) {
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setLineWidth(1);
    }
    return l;
}

int TitleBarWidth(const QString& title) {
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(title) + kTitleBarControls;
}

void CenterOnScreen(QWidget* w) {
    QScreen* s = w->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect avail = s->availableGeometry();
    const QSize size = w->frameGeometry().size().isValid() ? w->frameGeometry().size() : w->size();
    w->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
}

void LimitLength(QPlainTextEdit* box, int maxChars) {
    QTextDocument* doc = box->document();
    // What does not fit is cut from the text just typed or pasted, so the
    // text already there stays whole.
    QObject::connect(doc, &QTextDocument::contentsChange, box, [doc, maxChars](int position, int, int added) {
        const int excess = doc->characterCount() - 1 - maxChars;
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

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}
