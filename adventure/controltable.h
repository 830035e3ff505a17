#pragma once
// The adventure window's controls as designed: name, kind, where each sits
// and its first state. The core resets the control model from this table at
// every new window (as a loaded window starts from its design), and frmStart
// builds its widgets from the same table. Controls that other parts of the
// game add through a panel builder register themselves.
#include "model/numeric.h"

#include <QString>
#include <QStringList>
#include <vector>

class ControlModel;

enum class ControlKind { Button, Label, TextBox, RichText, Combo, List, Progress, Tabs, Frame, Option, Check, Timer, MenuItem };

struct ControlDesign {
    QString name;
    ControlKind kind = ControlKind::Label;
    // "" for the window itself, a frame's name, or a tab control's page as
    // "TabMain:2".
    QString parent;
    QString caption;
    int x = 0, y = 0, w = 0, h = 0;
    QString toolTip;
    bool visible = true;
    bool enabled = true;
    Int32 foreColor = -1;
    Int32 backColor = -1;
    QStringList pages;  // tab controls
    int value = 0;      // timers: interval in ms; text boxes: most characters
    bool locked = false;  // text boxes the player cannot type into
    bool border = false;  // labels drawn with a border
    bool fits = false;    // labels of a name of any length: cut to their width
};

const std::vector<ControlDesign>& AdventureControls();
// Puts every designed control into the model in its first state.
void RegisterAdventureControls(ControlModel& model);
