// The adventure windows' reset: none is left open and no panel builder stays
// installed. It runs before the rules of any layer are put back, since the
// windows refer to them.
#include "adventure/frmhcdeath.h"
#include "adventure/frmstart.h"

#include <QApplication>
#include <QList>
#include <QPointer>

void ResetAdventureWindows() {
    if (QApplication::instance()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmStart*>(w) || qobject_cast<frmHCDeath*>(w)) delete w;
        }
    }
    frmStart::ClearPanelBuilders();
}
