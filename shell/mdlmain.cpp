#include "shell/mdlmain.h"

#include "datastore/bmdb.h"
#include "mapgen/mdlmap.h"
#include "model/globals.h"
#include "model/mdlpublic.h"
#include "model/onlinestate.h"
#include "model/program.h"
#include "shell/artwork.h"
#include "shell/bmapplication.h"
#include "shell/frmabout.h"
#include "shell/frmlicense.h"
#include "shell/frmmain.h"
#include "shell/gameentry.h"
#include "shell/helpviewer.h"
#include "shell/modalrun.h"
#include "shell/qtmessageboxes.h"
#include "shell/singleinstance.h"
#include "shell/startupreport.h"

#include <QDir>
#include <memory>

namespace mdlMain {
namespace {
std::unique_ptr<clsBMDB> g_db;
std::unique_ptr<SingleInstance> g_instance;
}  // namespace

void Set_Default_Display() { ::Set_Default_Display(); }

bool Main() {
    auto instance = std::make_unique<SingleInstance>();
    if (!instance->Acquire()) return false;
    g_instance = std::move(instance);

    ResetOnlineState();

    Set_Default_Display();
    RandomSeed = mdlPublic::Random_Seed();

    g_db = std::make_unique<clsBMDB>();
    GameDB = g_db.get();
    GameDB->SetDBPath(QDir(ProgramFolder()).filePath(QStringLiteral("bmdat.tlm")));
    // Every cell of the content any window or map reads is checked once,
    // here, before the file is changed in any way.
    GameDB->CheckContentOnOpen(contentcheck::GameNeeds(mdlMap::NeededContent()));
    GameDB->DBOpen();

    frmLicense license;
    if (startupreport::Wanted()) startupreport::Watch(license, [&license] { license.reject(); });
    formkit::RunModal(license);
    if (!license.Accepted()) return false;
    // The licence is gone once accepted: should the main menu not have
    // come up (its error already told), no window is left to end the
    // program by closing it, so it ends here.
    if (!frmMain::Exists() || !frmMain::Instance()->isVisible()) End_Program(1);
    return true;
}

void Shutdown() {
    frmMain::Destroy();
    GameDB = nullptr;
    g_db.reset();
    g_instance.reset();
}

int Run(int argc, char** argv) {
    BMApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brindlemoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemoor"));
    QApplication::setWindowIcon(artwork::AppIcon());
    QtMessageBoxes boxes;
    SetMessageBoxes(&boxes);
    int status = 0;
    if (Main()) status = app.exec();
    Shutdown();
    SetMessageBoxes(nullptr);
    return status;
}
}  // namespace mdlMain

void ResetShellState() {
    GameEntry::Reset();
    mdlMain::Shutdown();
    HelpViewer::Release();
    frmAbout::Release();
}
