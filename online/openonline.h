#pragma once
// How the main menu reaches the online window.
#include <QString>

class QWidget;

// Shows the online window (not modally) and returns it; with a user name,
// at its login page with that name filled in.
QWidget* OpenOnlineWindow(const QString& loginUser = QString());
