#include "shell/frmmain.h"

#include <QPointer>

namespace {
QPointer<frmMain> g_main;
}

frmMain* frmMain::Instance() {
    if (!g_main) g_main = new frmMain;
    return g_main;
}

bool frmMain::Exists() { return !g_main.isNull(); }

void frmMain::Destroy() { delete g_main.data(); }

frmMain::frmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Brindlemoor"));
    setAttribute(Qt::WA_QuitOnClose, true);
    resize(640, 480);
}
