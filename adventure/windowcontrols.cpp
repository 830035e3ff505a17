#include "adventure/windowcontrols.h"

#include "adventure/frmstart.h"
#include "adventure/notifytray.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

// Typing into the wimpy box: digits and backspace only; leaving it stores
// the number. Enter leaves it too, handing the keys back to the game.
class WimpyBox : public QObject {
public:
    WimpyBox(QLineEdit* box, AdventureCore& core) : QObject(box), core_(core) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                static_cast<QWidget*>(watched)->window()->setFocus(Qt::OtherFocusReason);
                return true;
            }
            const QString text = key->text();
            // Keys that type nothing (arrows, Tab, Delete) keep their editing role.
            if (key->key() == Qt::Key_Backspace || text.size() != 1 || !text.at(0).isPrint()) return false;
            const Int16 ascii = static_cast<Int16>(text.at(0).unicode());
            if (AdventureCore::txtWimpy_KeyPress(ascii) == 0) return true;
        } else if (event->type() == QEvent::FocusOut) {
            core_.FireControl(watched->objectName(), QStringLiteral("LostFocus"));
        }
        return false;
    }

private:
    AdventureCore& core_;
};

}  // namespace

void Attach_Window_Controls(frmStart& window) {
    AdventureCore& core = window.Core();
    const QPointer<NotifyTray> tray = new NotifyTray(&window, window.PopupMenu());

    core.SetHandler(handler::mPopRestore_Click, [tray](Int16) {
        if (tray) tray->Restore();
    });
    // Ends the adventure without asking; the unload saves as closing does.
    core.SetHandler(handler::mPopExit_Click, [tray, &core](Int16) {
        if (tray) tray->Delete_Icon();
        core.Unload();
    });
    core.SetHandler(handler::txtWimpy_LostFocus, [&core](Int16) { core.txtWimpy_LostFocus(); });

    if (auto* box = qobject_cast<QLineEdit*>(window.Control(QStringLiteral("txtWimpy")))) {
        box->setAlignment(Qt::AlignCenter);
        new WimpyBox(box, core);
    }
    // Keys pressed while no control has the focus reach the key map too.
    window.installEventFilter(&window);
    // A click on what takes no focus itself (a label, a tab, a frame, the
    // window's ground) gives it to the window, so that the keys come back to
    // the game from a text box without a detour through the log.
    window.setFocusPolicy(Qt::ClickFocus);
}
