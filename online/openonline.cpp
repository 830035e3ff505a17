#include "online/openonline.h"

#include "online/frmupload.h"

QWidget* OpenOnlineWindow() {
    frmUpload* w = frmUpload::Instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}
