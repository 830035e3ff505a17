#include "shell/modalrun.h"

#include "model/modalloops.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <vector>

namespace {

// The dialogs whose loops run, the innermost last.
std::vector<QPointer<QDialog>> g_running;

// Whether the window is the dialog or one of its owners, across windows.
bool Owns(const QWidget* window, const QWidget* dialog) {
    for (const QWidget* w = dialog; w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}

bool OwnsARunningDialog(const QWidget* window) {
    for (const QPointer<QDialog>& d : g_running)
        if (d && Owns(window, d)) return true;
    return false;
}

// A window that goes while a modal loop runs: its boxes close, the innermost
// first, it does nothing more and shows no more, and it is freed after the
// loops.
void Hold(QWidget* window) {
    for (auto it = g_running.rbegin(); it != g_running.rend(); ++it) {
        QDialog* d = *it;
        if (d && d->isVisible() && Owns(window, d)) d->reject();
    }
    for (QTimer* t : window->findChildren<QTimer*>()) t->stop();
    window->hide();
    modal::AfterLoops([w = QPointer<QWidget>(window)] { delete w.data(); });
}

// Catches the deferred deletion of a window asked for while a loop runs (a
// window closed with WA_DeleteOnClose, the usual way a game window goes):
// delivered inside the loop, it would free the box and the handler that
// waits for it.
class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::DeferredDelete || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!(w->isWindow() && w->testAttribute(Qt::WA_DeleteOnClose)) && !OwnsARunningDialog(w)) return false;
        Hold(w);
        return true;
    }
};

QPointer<Guard> g_guard;

}  // namespace

namespace formkit {

int RunModal(QDialog& dialog) {
    // Counted first, so that what waits for the loops is released after the
    // dialog has left the list.
    const modal::Loop loop;
    struct Listed {
        explicit Listed(QDialog& d) {
            if (g_running.empty()) {
                if (!g_guard) g_guard = new Guard(qApp);
                qApp->installEventFilter(g_guard);
            }
            g_running.emplace_back(&d);
        }
        ~Listed() {
            g_running.pop_back();
            if (g_running.empty() && g_guard) qApp->removeEventFilter(g_guard);
        }
        Listed(const Listed&) = delete;
        Listed& operator=(const Listed&) = delete;
    } listed(dialog);
    return dialog.exec();
}

void ReleaseWindow(QWidget* window) {
    if (!window) return;
    if (modal::Running() == 0) {
        delete window;
        return;
    }
    Hold(window);
}

}  // namespace formkit
