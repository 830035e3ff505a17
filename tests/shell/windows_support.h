#pragma once
// Shared pieces of the main-menu and character-window tests: a data file
// with dungeons, stored characters (shell_content.h), and a clean slate of
// windows.
#include "model/player.h"
#include "shell/frmmain.h"
#include "shell/gameentry.h"
#include "shell_content.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

// Deletes every window of the game that a test left behind, without running
// their close handlers (which would show the main menu again).
inline void DeleteGameWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QStringLiteral("frm")) && w->objectName() != QStringLiteral("frmMain"))
            windows.emplace_back(w);
    for (const auto& w : windows) delete w.data();
    frmMain::Destroy();
    GameEntry::Reset();
    CurrentPlayer() = std::make_shared<clsPlayer>();
}

// Lets deferred deletions of closed windows happen.
inline void FlushClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
