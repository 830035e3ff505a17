/*
 * Hides a minimised window behind a notification-area icon and brings it back. An event filter on
 * the window notices minimising; when an area is available and no icon is up, it queues Minimised,
 * which hides the window and shows the icon. Icon activations become mouse messages: a left click
 * or double click restores, and a right click opens the pop-up. Restore clears the minimised state
 * and hides the icon, which is only hidden, never destroyed, until the tray object goes.
 */
#include "adventure/notifytray.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstring>

namespace {
// When set, it replaces the desktop's answer in Available; when empty, the desktop is asked.
std::optional<bool> g_availableForTests;
}

NotifyTray::NotifyTray(QWidget* window, QMenu* popup) : QObject(window), window_(window), popup_(popup) {
    if (window_) window_->installEventFilter(this);
}

NotifyTray::~NotifyTray() { Delete_Icon(); }

bool NotifyTray::Available() {
    if (g_availableForTests) return *g_availableForTests;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void NotifyTray::SetAvailableForTests(std::optional<bool> available) { g_availableForTests = available; }

bool NotifyTray::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized() && !iconShown_ &&
        Available()) {
        // Hidden once the state change has been handled, not inside it.
        QTimer::singleShot(0, this, &NotifyTray::Minimised);
    }
    return QObject::eventFilter(watched, event);
}

void NotifyTray::Minimised() {
    // Checked again because the window may be restored or gone before the queued call runs.
    if (!window_ || !window_->isMinimized() || iconShown_) return;
    window_->hide();
    Add_Icon();
}

void NotifyTray::Add_Icon() {
    record_ = NotifyIconData{};
    record_.hWnd = static_cast<uint32_t>(window_->winId());
    record_.hIcon = static_cast<uint32_t>(window_->windowIcon().cacheKey());
    std::memset(record_.szTip, ' ', sizeof record_.szTip);
    static const char kTip[] = "Brindlemoor";
    std::memcpy(record_.szTip, kTip, sizeof kTip);  // the NUL included

    // Made and connected once; later minimisings only show it again.
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger: Mouse_Message(LeftButtonUp); break;
            case QSystemTrayIcon::DoubleClick: Mouse_Message(LeftDoubleClick); break;
            case QSystemTrayIcon::Context: Mouse_Message(RightButtonUp); break;
            default: break;
            }
        });
    }
    icon_->setIcon(window_->windowIcon());
    icon_->setToolTip(QString::fromLatin1(record_.szTip));
    icon_->show();
    iconShown_ = true;
}

void NotifyTray::Delete_Icon() {
    if (icon_) icon_->hide();
    iconShown_ = false;
}

void NotifyTray::Mouse_Message(int message) {
    if (!iconShown_ || !window_) return;  // only while minimised behind the icon
    switch (message) {
    case LeftButtonUp:
    case LeftDoubleClick: Restore(); break;
    case RightButtonUp:
        window_->raise();
        if (popup_) popup_->popup(QCursor::pos());
        break;
    default: break;
    }
}

void NotifyTray::Restore() {
    if (!window_) return;
    // Only the minimised flag is cleared, so a maximised window comes back maximised.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    Delete_Icon();
}
