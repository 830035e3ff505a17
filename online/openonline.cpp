#include "online/openonline.h"

#include "online/frmupload.h"
#include "shell/formkit.h"

#include <QLayout>

QWidget* OpenOnlineWindow() {
    frmUpload* w = frmUpload::Instance();
    // Centred at the size its pages give it.
    if (w->layout()) w->layout()->activate();
    formkit::CenterOnScreen(w);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}
