/*
 * Builds the shared status log and guards entry boxes against the "|" character. AppendStatus adds
 * coloured plain text at the end of a log made by StatusLog and trims its oldest text once the log
 * grows large. GuardSentBox installs a SentBoxGuard, which blocks a typed "|" and selects
 * everything on focus, plus a change hook that strips "|" from pasted text.
 */
#include "online/onlinewidgets.h"

#include "model/globals.h"
#include "shell/bgrcolor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace onlinewidgets {

QTextEdit* StatusLog(QWidget* parent, const QString& name, const QString& toolTip) {
    auto* log = new QTextEdit(parent);
    log->setObjectName(name);
    log->setReadOnly(true);
    log->setAcceptRichText(false);
    log->setToolTip(toolTip);
    QPalette dark = log->palette();
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    log->setPalette(dark);
    return log;
}

void AppendStatus(QTextEdit* log, const QString& text, Int32 color, bool lineEnd) {
    QTextCursor c(log->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontFamilies({DisplayFont});
    format.setForeground(BgrColor(color));
    // Plain text: whatever the server or another user sent is shown as it
    // is, never as markup.
    c.insertText(lineEnd ? text + QStringLiteral("\n") : text, format);
    // characterCount includes the document's final paragraph separator, hence the minus one. Past
    // 10000 characters the first 1000 are cut at once, so trimming runs again only after roughly
    // 1000 more.
    if (log->document()->characterCount() - 1 > 10000) {
        QTextCursor head(log->document());
        head.setPosition(1000, QTextCursor::KeepAnchor);
        head.removeSelectedText();
    }
    // Moved to the end again after any trim, then made the log's cursor so the view scrolls to the
    // last line.
    c.movePosition(QTextCursor::End);
    log->setTextCursor(c);
    log->ensureCursorVisible();
}

bool SentBoxGuard::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // The selection is queued so that it happens after the box has handled the focus event
        // itself.
        if (auto* line = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(line, &QLineEdit::selectAll, Qt::QueuedConnection);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(watched))
            QMetaObject::invokeMethod(text, &QPlainTextEdit::selectAll, Qt::QueuedConnection);
    } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == QLatin1String("|")) {
        // Returning true drops the key press, so a typed "|" never reaches the box.
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void GuardSentBox(QWidget* box) {
    box->installEventFilter(new SentBoxGuard(box));
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        // A paste can still bring in "|", so it is stripped after each user edit. setText does not
        // emit textEdited, so this hook does not run again on its own change.
        QObject::connect(line, &QLineEdit::textEdited, line, [line](const QString& text) {
            if (text.contains(QLatin1Char('|'))) line->setText(QString(text).remove(QLatin1Char('|')));
        });
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(box)) {
        QTextDocument* doc = edit->document();
        QObject::connect(doc, &QTextDocument::contentsChange, edit, [doc](int position, int, int added) {
            // Walks the inserted range backwards so that each removal leaves the positions still
            // to check where they were. Each removal emits contentsChange with nothing added,
            // which the added > 0 test ignores.
            for (int i = position + added - 1; added > 0 && i >= position; --i) {
                if (doc->characterAt(i) != QLatin1Char('|')) continue;
                QTextCursor c(doc);
                c.setPosition(i);
                c.setPosition(i + 1, QTextCursor::KeepAnchor);
                c.removeSelectedText();
            }
        });
    }
}

}  // namespace onlinewidgets
