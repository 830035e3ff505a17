// The adventure layer's reset: what a fresh program has of it.
#include "adventure/adventurecore.h"
#include "adventure/frmhcdeath.h"
#include "adventure/frmstart.h"
#include "adventure/services.h"

#include <QApplication>

void ResetAdventureState() {
    // The windows first: an adventure window refers to the core.
    if (QApplication::instance()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmStart*>(w) || qobject_cast<frmHCDeath*>(w)) delete w;
        }
    }
    frmStart::ClearPanelBuilders();
    ResetServices();
    Renew_Adventure();
}
