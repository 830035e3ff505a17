#pragma once
// How the main menu reaches the online window.
class QWidget;

// Shows the online window (not modally) and returns it.
QWidget* OpenOnlineWindow();
