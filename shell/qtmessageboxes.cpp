#include "shell/qtmessageboxes.h"

#include "shell/formkit.h"
#include "shell/modalrun.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {
// A box takes the width its text asks, up to the screen's: a long word (a
// name of any length) then wraps wherever it must, and the box keeps clear
// of the screen's edges.
class ScreenBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // The box sizes itself as it shows and on every change of its layout.
    bool event(QEvent* e) override {
        const bool done = QMessageBox::event(e);
        if (e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) KeepToScreen();
        return done;
    }

private:
    void KeepToScreen() {
        const int room = formkit::WindowRoom(this);
        if (width() <= room) return;
        setFixedSize(room, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(room) : height());
        formkit::CenterOnScreen(this);
    }
};
}  // namespace

int QtMessageBoxes::Show(const QString& text, int style, const QString& title) {
    ScreenBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (box::IconOf(style)) {
    case box::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case box::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case box::Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case box::Icon::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct B { QMessageBox::StandardButton b; int result; };
    std::vector<B> buttons;
    switch (box::ButtonsOf(style)) {
    case box::Buttons::OkCancel: buttons = {{QMessageBox::Ok, box::Answer::Ok}, {QMessageBox::Cancel, box::Answer::Cancel}}; break;
    case box::Buttons::AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, box::Answer::Abort}, {QMessageBox::Retry, box::Answer::Retry}, {QMessageBox::Ignore, box::Answer::Ignore}};
        break;
    case box::Buttons::YesNoCancel:
        buttons = {{QMessageBox::Yes, box::Answer::Yes}, {QMessageBox::No, box::Answer::No}, {QMessageBox::Cancel, box::Answer::Cancel}};
        break;
    case box::Buttons::YesNo: buttons = {{QMessageBox::Yes, box::Answer::Yes}, {QMessageBox::No, box::Answer::No}}; break;
    case box::Buttons::RetryCancel: buttons = {{QMessageBox::Retry, box::Answer::Retry}, {QMessageBox::Cancel, box::Answer::Cancel}}; break;
    default: buttons = {{QMessageBox::Ok, box::Answer::Ok}}; break;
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
    const int clicked = formkit::RunModal(box);
    for (const B& b : buttons)
        if (clicked == b.b) return b.result;
    // Closed without a button: the cancel-like answer, else the first.
    for (const B& b : buttons)
        if (b.result == box::Answer::Cancel || b.result == box::Answer::No) return b.result;
    return buttons.front().result;
}
