#include "shell/qtmessageboxes.h"

#include "shell/formkit.h"
#include "shell/modalrun.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

int QtMessageBoxes::Show(const QString& text, int style, const QString& title) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (vb::IconOf(style)) {
    case vb::vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vb::vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vb::vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vb::vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B { QMessageBox::StandardButton b; int result; };
    std::vector<B> buttons;
    switch (vb::ButtonsOf(style)) {
    case vb::vbOKCancel: buttons = {{QMessageBox::Ok, vb::vbOK}, {QMessageBox::Cancel, vb::vbCancel}}; break;
    case vb::vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vb::vbAbort}, {QMessageBox::Retry, vb::vbRetry}, {QMessageBox::Ignore, vb::vbIgnore}};
        break;
    case vb::vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vb::vbYes}, {QMessageBox::No, vb::vbNo}, {QMessageBox::Cancel, vb::vbCancel}};
        break;
    case vb::vbYesNo: buttons = {{QMessageBox::Yes, vb::vbYes}, {QMessageBox::No, vb::vbNo}}; break;
    case vb::vbRetryCancel: buttons = {{QMessageBox::Retry, vb::vbRetry}, {QMessageBox::Cancel, vb::vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vb::vbOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.b;
    box.setStandardButtons(all);
    box.setDefaultButton(buttons.front().b);
    // The box sizes itself to its text, which left a short text's box too
    // narrow for its title: a spacer across the box holds the title's width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(formkit::TitleBarWidth(title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int clicked = formkit::Run_Modal(box);
    for (const B& b : buttons)
        if (clicked == b.b) return b.result;
    // Closed without a button: the cancel-like answer, else the first.
    for (const B& b : buttons)
        if (b.result == vb::vbCancel || b.result == vb::vbNo) return b.result;
    return buttons.front().result;
}
