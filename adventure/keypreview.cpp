/*
 * Diverts the mapped keys of one window before its widgets see them. The filter watches the whole
 * application from construction to destruction. Each key from a widget of the window, other than
 * an editable text box, goes through keymap. A mapped key is accepted and swallowed on both the
 * shortcut pass and the press, and only the press reaches keyPress_.
 */
#include "adventure/keypreview.h"

#include "adventure/keymap.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

KeyPreview::KeyPreview(QWidget* window, std::function<Int16(Int16)> keyPress)
    : QObject(window), window_(window), keyPress_(std::move(keyPress)) {
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    if (qApp) qApp->removeEventFilter(this);
}

bool KeyPreview::Takes_Text(const QWidget* w) {
    if (!w) return false;
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QAbstractSpinBox*>(w)) return !e->isReadOnly();
    return false;
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    if (!window_ || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // widget->window() is the top-level window holding the widget, so keys aimed at any child of
    // the window count.
    if (widget->window() != window_ || Takes_Text(widget)) return false;

    auto* key = static_cast<QKeyEvent*>(event);
    const Int16 code = keymap::Virtual_Key(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    if (!keymap::Key_Target(code)) return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key, so that no caption's mnemonic fires as well.
        key->accept();
        return true;
    }
    if (keyPress_) keyPress_(code);
    key->accept();
    return true;
}
