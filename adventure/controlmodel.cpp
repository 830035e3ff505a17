/*
 * Keeps the adventure window's control states in a hash keyed by name and reports writes to change
 * listeners. Most setters store through Edit, which registers an unknown name with a default
 * state; they notify only when the value changed or the name is new. List writes and SetValue
 * always notify. SetCaption drops any runs, and SetRichText rebuilds the caption from its runs, so
 * the two stay consistent. Selecting a list entry calls the click listener after the change
 * listeners.
 */
#include "adventure/controlmodel.h"

#include <algorithm>

QString Ctl(const QString& base, int index) { return base + QLatin1Char('(') + QString::number(index) + QLatin1Char(')'); }

void ControlModel::Register(const QString& name, const ControlState& initial) {
    if (!Has(name)) controls_.emplace(name, initial);
}

const ControlState& ControlModel::State(const QString& name) const {
    // Reading an unknown name returns this shared default and registers nothing.
    static const ControlState blank;
    const auto it = controls_.find(name);
    return it == controls_.end() ? blank : it->second;
}

std::vector<QString> ControlModel::Names() const {
    std::vector<QString> out;
    out.reserve(controls_.size());
    for (const auto& [name, state] : controls_) out.push_back(name);
    // The names are sorted because the hash map's iteration order is unspecified.
    std::sort(out.begin(), out.end());
    return out;
}

// operator[] inserts a default state for an unknown name, so any write through Edit registers the
// name.
ControlState& ControlModel::Edit(const QString& name) { return controls_[name]; }

ControlState& ControlModel::Edit(const QString& name, bool& fresh) {
    const auto [it, inserted] = controls_.try_emplace(name);
    fresh = inserted;
    return it->second;
}

namespace {
// Stores the value; false when the control already held it.
template <class T>
bool Assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void ControlModel::Notify(const QString& name, Change what) {
    // A listener may add or remove listeners while it runs: walk a copy. The
    // usual one listener (the window) is copied alone: a tick writes a few
    // hundred values, and copying the whole map for each cost more than the
    // writes.
    if (listeners_.size() == 1) {
        const Listener only = listeners_.begin()->second;
        only(name, what);
        return;
    }
    const auto copy = listeners_;
    for (const auto& [id, l] : copy) l(name, what);
}

// A write of what a control already holds tells no listener: a tick writes
// every figure of the panels, and most of them stay as they were. The first
// write of a name tells them always.
void ControlModel::SetEnabled(const QString& name, bool v) {
    bool fresh = false;
    if (Assign(Edit(name, fresh).enabled, v) || fresh) Notify(name, Change::Enabled);
}
void ControlModel::SetVisible(const QString& name, bool v) {
    bool fresh = false;
    if (Assign(Edit(name, fresh).visible, v) || fresh) Notify(name, Change::Visible);
}
void ControlModel::SetCaption(const QString& name, const QString& v) {
    bool fresh = false;
    ControlState& s = Edit(name, fresh);
    // The write is skipped only when the caption is unchanged and the box holds no runs. A
    // rich-text box whose joined text already equals v still loses its runs and notifies.
    if (!fresh && s.caption == v && s.runs.empty()) return;
    s.caption = v;
    s.runs.clear();
    Notify(name, Change::Caption);
}
void ControlModel::SetRichText(const QString& name, const std::vector<TextRun>& runs) {
    bool fresh = false;
    ControlState& s = Edit(name, fresh);
    // Equal runs are skipped, except empty runs over a non-empty caption. SetRichText with no runs
    // after SetCaption("x") still clears "x" and notifies.
    if (!fresh && s.runs == runs && (!runs.empty() || s.caption.isEmpty())) return;
    s.runs = runs;
    s.caption.clear();
    for (const TextRun& r : runs) s.caption += r.text;
    Notify(name, Change::RichText);
}

void ControlModel::SetToolTip(const QString& name, const QString& v) {
    bool fresh = false;
    if (Assign(Edit(name, fresh).toolTip, v) || fresh) Notify(name, Change::ToolTip);
}
void ControlModel::SetForeColor(const QString& name, Int32 bgr) {
    bool fresh = false;
    if (Assign(Edit(name, fresh).foreColor, bgr) || fresh) Notify(name, Change::ForeColor);
}
void ControlModel::SetBackColor(const QString& name, Int32 bgr) {
    bool fresh = false;
    if (Assign(Edit(name, fresh).backColor, bgr) || fresh) Notify(name, Change::BackColor);
}

void ControlModel::Clear(const QString& name) {
    ControlState& s = Edit(name);
    // Clearing notifies even when the list was already empty.
    s.entries.clear();
    s.listIndex = -1;
    Notify(name, Change::Entries);
}

int ControlModel::AddItem(const QString& name, const QString& text, Int32 data) {
    ControlState& s = Edit(name);
    s.entries.push_back({text, data});
    Notify(name, Change::Entries);
    return static_cast<int>(s.entries.size()) - 1;
}

void ControlModel::RemoveItem(const QString& name, int index) {
    ControlState& s = Edit(name);
    if (index < 0 || index >= static_cast<int>(s.entries.size())) return;
    s.entries.erase(s.entries.begin() + index);
    // Keeps the selection on the same entry. With listIndex 3, removing index 1 leaves it at 2;
    // removing the selected entry selects nothing.
    if (s.listIndex == index) s.listIndex = -1;
    else if (s.listIndex > index) --s.listIndex;
    Notify(name, Change::Entries);
}

QString ControlModel::List(const QString& name, int index) const {
    const ControlState& s = State(name);
    if (index < 0 || index >= static_cast<int>(s.entries.size())) return {};
    return s.entries[static_cast<std::size_t>(index)].text;
}

void ControlModel::SetList(const QString& name, int index, const QString& text) {
    ControlState& s = Edit(name);
    if (index < 0 || index >= static_cast<int>(s.entries.size())) return;
    s.entries[static_cast<std::size_t>(index)].text = text;
    Notify(name, Change::Entries);
}

int ControlModel::FindItemData(const QString& name, Int32 data) const {
    const ControlState& s = State(name);
    for (std::size_t i = 0; i < s.entries.size(); ++i)
        if (s.entries[i].data == data) return static_cast<int>(i);
    return -1;
}

void ControlModel::RemoveWithReselect(const QString& name, int index) {
    const int count = ListCount(name);
    if (index < 0 || index >= count) return;
    const int remaining = count - 1;
    // Example with five entries: removing 4 selects 3, removing 2 selects 1, and removing 0
    // selects 0. Each reselect also raises the click.
    RemoveItem(name, index);
    if (remaining == 0) return;
    if (index == 0)
        SetListIndex(name, 0);
    else if (index == count - 1)
        SetListIndex(name, remaining - 1);
    else
        SetListIndex(name, index - 1);
}

Int32 ControlModel::ItemData(const QString& name, int index) const {
    const ControlState& s = State(name);
    if (index < 0 || index >= static_cast<int>(s.entries.size())) return 0;
    return s.entries[static_cast<std::size_t>(index)].data;
}

void ControlModel::SetListIndex(const QString& name, int index) {
    ControlState& s = Edit(name);
    // An out-of-range index is not refused; it selects nothing and still notifies and clicks.
    // Index 7 on a three-entry list becomes -1.
    if (index < -1 || index >= static_cast<int>(s.entries.size())) index = -1;
    s.listIndex = index;
    Notify(name, Change::ListIndex);
    if (click_) click_(name);
}

Int32 ControlModel::SelectedData(const QString& name, Int32 none) const {
    const int i = ListIndex(name);
    return i < 0 ? none : ItemData(name, i);
}

void ControlModel::SetRange(const QString& name, int min, int max) {
    bool fresh = false;
    ControlState& s = Edit(name, fresh);
    if (!fresh && s.min == min && s.max == max) return;
    s.min = min;
    s.max = max;
    Notify(name, Change::Range);
}
// Told every time: a timer's interval written again starts its count anew.
void ControlModel::SetValue(const QString& name, int v) {
    Edit(name).value = v;
    Notify(name, Change::Value);
}

int ControlModel::AddListener(Listener l) {
    // Ids start at 1 and are never reused, so a stale id removes nothing.
    const int id = nextId_++;
    listeners_.emplace(id, std::move(l));
    return id;
}
void ControlModel::RemoveListener(int id) { listeners_.erase(id); }

// Only the control states are cleared; the listeners and the click listener stay.
void ControlModel::Reset() { controls_.clear(); }
