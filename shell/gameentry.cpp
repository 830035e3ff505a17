/*
 * Keeps the adventure and online openers that start-up installs in file-level function objects and
 * runs them for the main menu. BeginAdventure and OpenOnline hide the menu, then call the opener.
 * When it returns nullptr or throws, they call frmMakeMap::Unload and show the menu again, and an
 * exception is then rethrown. Both InstallOnline overloads store into the same login-taking
 * opener, and Reset empties both.
 */
#include "shell/gameentry.h"

#include "mapgen/frmmakemap.h"
#include "shell/dungeonentry.h"
#include "shell/frmmain.h"
#include "shell/mdlmain.h"

#include <QWidget>

namespace GameEntry {
namespace {
AdventureOpener g_adventure;
OnlineLoginOpener g_online;

void HideMenu() {
    if (frmMain::Exists()) frmMain::Instance()->hide();
}

// Nothing opened: never leave the player without a window.
void MenuBackIfAlone() {
    // Called on every failure path, including OpenOnline's, whether or not the progress window was
    // shown.
    frmMakeMap::Unload();
    // Shows the menu only when one exists and is hidden, so a menu the opener showed is left
    // alone.
    if (frmMain::Exists() && !frmMain::Instance()->isVisible()) frmMain::Instance()->Show();
}
}  // namespace

void InstallAdventure(AdventureOpener open) { g_adventure = std::move(open); }
void InstallOnline(OnlineOpener open) {
    // An empty opener uninstalls instead of being wrapped: a lambda around it would make
    // OnlineInstalled report true and throw std::bad_function_call when called.
    if (!open) {
        g_online = {};
        return;
    }
    // Adapts the no-argument opener to the shared signature; the login name is dropped.
    g_online = [open = std::move(open)](const QString&) { return open(); };
}
void InstallOnline(OnlineLoginOpener open) { g_online = std::move(open); }
bool AdventureInstalled() { return static_cast<bool>(g_adventure); }
bool OnlineInstalled() { return static_cast<bool>(g_online); }

void Reset() {
    g_adventure = {};
    g_online = {};
}

QWidget* BeginAdventure(Int32 dungeon, const QString& dungeonName) {
    if (!g_adventure) return nullptr;  // nothing installed (tests): nothing opens
    HideMenu();
    // The progress window is shown before the opener runs, because the opener's load is what
    // builds the map.
    if (dungeon != dungeonentry::LastDungeon) frmMakeMap::Instance()->show();
    QWidget* adventure = nullptr;
    try {
        adventure = g_adventure(dungeon);
    } catch (...) {
        MenuBackIfAlone();
        // Rethrows only after the menu is back, so the player keeps a window whatever the caller
        // does with the exception.
        throw;
    }
    if (adventure)
        adventure->setWindowTitle(dungeonName);
    else
        MenuBackIfAlone();
    return adventure;
}

QWidget* OpenOnline(const QString& loginUser) {
    if (!g_online) return nullptr;  // nothing installed (tests): nothing opens
    HideMenu();
    QWidget* online = nullptr;
    try {
        online = g_online(loginUser);
    } catch (...) {
        MenuBackIfAlone();
        throw;
    }
    if (!online) MenuBackIfAlone();
    return online;
}

}  // namespace GameEntry
