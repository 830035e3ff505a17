#pragma once
// The one way the game's boxes and dialogs run modally. While one runs, no
// window under it is freed: a window that goes meanwhile (the clock ends the
// adventure, the notification area's Exit, a lost connection, the
// program-wide reset) closes the boxes it owns first, stops, hides, and is
// freed once the modal loops have returned (model/modalloops.h). The answer
// of a box closed so is its cancel, and the code after the box finds its
// window's work over.
#include <QPointer>
#include <QWidget>

class QDialog;

namespace formkit {

// Runs the dialog's modal loop and returns its result (QDialog::Rejected
// when the window that owns it closed it).
int RunModal(QDialog& dialog);

// Frees a window: at once when no modal loop runs, else as above.
void ReleaseWindow(QWidget* window);

// The same for the window a slot holds, emptied first: whoever asks for the
// window while its boxes still run gets a new one, never the one going.
template <class Window>
void ReleaseWindow(QPointer<Window>& slot) {
    QWidget* window = slot.data();
    slot = nullptr;
    ReleaseWindow(window);
}

}  // namespace formkit
