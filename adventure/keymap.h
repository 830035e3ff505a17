#pragma once
// The adventure window's key map: digits, four punctuation keys, nine
// letters and F1 to F5 stand for clicks of the window's buttons. Keys are
// the classic virtual-key codes (the letter and digit codes are their
// characters, '[' is 219 and so on); Shift, Ctrl and Alt do not matter.
#include "model/numeric.h"

#include <QString>
#include <optional>

namespace keymap {

// The button a mapped key clicks: its objectName and, for a control array,
// the element's index (-1 for a plain button).
struct KeyTarget {
    QString control;
    int index = -1;
    // "cmdSpell(2)" for an element, else the plain name.
    QString ControlName() const;
};

// The target of a key code, or nothing for a key outside the map.
std::optional<KeyTarget> Key_Target(Int16 KeyCode);

// The virtual-key code of a key as the toolkit reports it (a Qt::Key value;
// shifted symbols count as their unshifted key), 0 for a key the map can
// never hold. Keypad keys have codes of their own, outside the map.
Int16 Virtual_Key(int qtKey, bool keypad);

}  // namespace keymap
