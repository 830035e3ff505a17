#pragma once
// The adventure window's controls as the rules see them: one state per
// objectName (an array element as "cmdExits(2)"). The rules read and write
// it; frmStart mirrors every change into its widgets (a write of the value a
// control already holds is no change) and writes the player's
// own changes (a selection, typed text, a chosen option) back before it runs
// a handler. Tests read it with no window at all.
//
// A name that was never registered reads as a default control (enabled,
// visible, empty) and is registered by its first write, so a control that a
// window does not show still keeps its state.
#include "model/numeric.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

// "cmdExits", 2 -> "cmdExits(2)".
QString Ctl(const QString& base, int index);

struct ListEntry {
    QString text;
    Int32 data = 0;
};

// A piece of a rich-text box in its own colour.
struct TextRun {
    QString text;
    Int32 color = 0;
    bool operator==(const TextRun&) const = default;
};

struct ControlState {
    bool enabled = true;
    bool visible = true;
    QString caption;  // caption or text
    QString toolTip;
    Int32 foreColor = -1;  // &H00BBGGRR; -1 keeps the widget's own
    Int32 backColor = -1;
    // Drop-down lists and list boxes.
    std::vector<ListEntry> entries;
    int listIndex = -1;
    // Progress bars (min/max/value), tabs (value = page), timers
    // (value = interval in ms), option buttons and check boxes (value -1/0).
    int min = 0;
    int max = 100;
    int value = 0;
    // Rich-text boxes: the text in coloured pieces (caption holds it whole).
    std::vector<TextRun> runs;
};

class ControlModel {
public:
    enum class Change { Enabled, Visible, Caption, ToolTip, ForeColor, BackColor, Entries, ListIndex, Range, Value, RichText };
    using Listener = std::function<void(const QString& name, Change what)>;

    // Makes the control known with its first state; an existing one is kept.
    void Register(const QString& name, const ControlState& initial = {});
    bool Has(const QString& name) const { return controls_.count(name) != 0; }
    // The state as it stands (a default one for an unknown name).
    const ControlState& State(const QString& name) const;
    // Every known name, in name order.
    std::vector<QString> Names() const;

    bool Enabled(const QString& name) const { return State(name).enabled; }
    void SetEnabled(const QString& name, bool v);
    bool Visible(const QString& name) const { return State(name).visible; }
    void SetVisible(const QString& name, bool v);
    const QString& Caption(const QString& name) const { return State(name).caption; }
    void SetCaption(const QString& name, const QString& v);
    // Text boxes and labels keep their text where buttons keep the caption.
    const QString& Text(const QString& name) const { return Caption(name); }
    void SetText(const QString& name, const QString& v) { SetCaption(name, v); }
    const QString& ToolTip(const QString& name) const { return State(name).toolTip; }
    void SetToolTip(const QString& name, const QString& v);
    Int32 ForeColor(const QString& name) const { return State(name).foreColor; }
    void SetForeColor(const QString& name, Int32 bgr);
    Int32 BackColor(const QString& name) const { return State(name).backColor; }
    void SetBackColor(const QString& name, Int32 bgr);

    // Rich-text boxes: replaces the text by the pieces; SetText on such a
    // box makes it one piece in the box's fore colour.
    void SetRichText(const QString& name, const std::vector<TextRun>& runs);
    const std::vector<TextRun>& RichText(const QString& name) const { return State(name).runs; }

    // Lists. Selecting an entry (ListIndex) raises the list's click through
    // the click listener, as a player's choice does, also when the index
    // stays the same.
    void Clear(const QString& name);
    // Appends; returns the new entry's index.
    int AddItem(const QString& name, const QString& text, Int32 data);
    void RemoveItem(const QString& name, int index);
    int ListCount(const QString& name) const { return static_cast<int>(State(name).entries.size()); }
    QString List(const QString& name, int index) const;
    // Changes an entry's text in place (its data and the selection stay).
    void SetList(const QString& name, int index, const QString& text);
    // The first entry whose data equals the number; -1 when none does.
    int FindItemData(const QString& name, Int32 data) const;
    // Removes an entry and selects a neighbour, as the classic list helper
    // does: the new first entry when the first went, the new last when the
    // last went, else the one before; nothing when the list is now empty.
    void RemoveWithReselect(const QString& name, int index);
    // The entry's data; 0 outside the list.
    Int32 ItemData(const QString& name, int index) const;
    int ListIndex(const QString& name) const { return State(name).listIndex; }
    void SetListIndex(const QString& name, int index);
    // The selected entry's data, or `none` when nothing is selected.
    Int32 SelectedData(const QString& name, Int32 none = -1) const;

    // Progress bars, tabs, timers, option buttons.
    void SetRange(const QString& name, int min, int max);
    int Value(const QString& name) const { return State(name).value; }
    void SetValue(const QString& name, int v);

    // Change listeners (the window's mirror); returns an id for removal.
    int AddListener(Listener l);
    void RemoveListener(int id);
    // The one click listener (the core's handler dispatch).
    void SetClickListener(std::function<void(const QString& name)> l) { click_ = std::move(l); }

    // Forgets every control (a new window).
    void Reset();

private:
    ControlState& Edit(const QString& name);
    // The same, telling whether the name was unknown until now.
    ControlState& Edit(const QString& name, bool& fresh);
    void Notify(const QString& name, Change what);

    // Looked up a few hundred times a tick: hashed, not ordered.
    std::unordered_map<QString, ControlState> controls_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
    std::function<void(const QString&)> click_;
};
