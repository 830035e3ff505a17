// The adventure windows' reset: none is left open and no panel builder stays
// installed. It runs before the rules of any layer are put back, since the
// windows refer to them.
#include "adventure/frmhcdeath.h"
#include "adventure/frmstart.h"
#include "shell/modalrun.h"

#include <QApplication>
#include <QList>
#include <QPointer>

void ResetAdventureWindows() {
    if (QApplication::instance()) {
        // Chosen first, deleted after: a window takes its child windows (the
        // bank's dialog) with it, and the list of windows holds those too.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmStart*>(w) || qobject_cast<frmHCDeath*>(w)) windows.append(w);
        for (const QPointer<QWidget>& w : windows) formkit::ReleaseWindow(w.data());
    }
    frmStart::ClearPanelBuilders();
}
