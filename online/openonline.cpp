#include "online/openonline.h"

#include "online/frmupload.h"
#include "shell/formkit.h"

#include <QLayout>

QWidget* OpenOnlineWindow(const QString& loginUser) {
    frmUpload* w = frmUpload::Instance();
    if (!loginUser.isEmpty()) w->LogInAs(loginUser);
    // Centred at the size its pages give it.
    if (w->layout()) w->layout()->activate();
    formkit::CenterOnScreen(w);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}
