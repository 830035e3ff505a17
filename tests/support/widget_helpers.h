#pragma once
// Finding controls by name and answering modal windows in offscreen tests.
#include "support/hang_limit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QWidget>
#include <functional>

template <typename T>
T* FindControl(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return qobject_cast<T*>(root);
    return root->findChild<T*>(name);
}

// Finds a top-level window by its objectName (visible or not).
QWidget* FindWindow(const QString& name);

// Before an exec() opens a modal window, schedule what to do with it: the
// action runs once a modal widget is active, however long the machine takes
// to get there; a wait that reaches timeoutMs without one gives up.
void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs = kHangLimitMs);

// Text as a player types it: one key press and release per character, a
// line break as the Return key.
void TypeKeys(QWidget* w, const QString& text);
// A player's left click in the middle of a control.
void LeftClick(QWidget* w);
// A player's click on a list's row.
void ClickRow(QListWidget* list, int row);

// The least width a title bar needs to show `title` whole: the title in
// bold beside the window manager's icon and three buttons.
int TitleNeeds(const QString& title);

// Expects a shown window to be wide enough for its title and every visible
// caption in it (labels, buttons, check and option boxes, frame titles) to
// be drawn whole in the room it has; a label of a name may show it cut, its
// tool tip then whole.
void ExpectCaptionsWhole(QWidget* window);

// Names as long as a player may choose: 201 characters of a sentence, and
// 201 of the widest letter.
QString LongName();
QString WideName();
// The width of a player's screen, which the game's windows are laid out for
// (a test's may be narrower: the offscreen one is 800 pixels wide).
constexpr int kPlayersScreenWidth = 1280;
// A tool tip's text without the line breaks a tip too wide for the screen
// is shown with; and the expectation that each of its lines fits the screen
// of the control it is shown over.
QString WholeToolTip(const QString& tip);
void ExpectToolTipOnScreen(const QString& tip, const QWidget* over);
// Expects a shown top-level window to fit a player's screen, and to lie
// across no edge of its own screen's width where it fits that.
void ExpectWithinScreenWidth(QWidget* window);
// Expects a label of a name to show `name` cut with an ellipsis in the room
// it has, and the pointer on it to show the name whole as its tool tip,
// within the screen.
void ExpectNameCut(QLabel* label, const QString& name);
