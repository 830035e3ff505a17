#include "adventure/keymap.h"

#include "adventure/adventurecore.h"
#include "model/player.h"

#include <Qt>

namespace keymap {
namespace {

struct Range {
    Int16 first;
    Int16 last;
    const char* control;
    int firstIndex;  // -1: a plain button
};

constexpr Range kMap[] = {
    {49, 53, "cmdSpell", 0},     // 1 to 5
    {219, 219, "cmdExits", 0},   // [  North
    {222, 222, "cmdExits", 1},   // '  East
    {191, 191, "cmdExits", 2},   // /  South
    {186, 186, "cmdExits", 3},   // ;  West
    {65, 65, "cmdAttack", -1},   // A
    {71, 71, "cmdGetAll", -1},   // G
    {76, 76, "cmdLook", -1},     // L
    {84, 84, "cmdTalk", -1},     // T
    {79, 79, "cmdGetGold", -1},  // O
    {73, 73, "cmdGive", -1},     // I
    {69, 69, "cmdEquip", -1},    // E
    {68, 68, "cmdDrop", -1},     // D
    {85, 85, "cmdUse", -1},      // U
    {112, 116, "cmdMantra", 0},  // F1 to F5
};

}  // namespace

QString KeyTarget::ControlName() const {
    return index < 0 ? control : control + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

std::optional<KeyTarget> Key_Target(Int16 KeyCode) {
    for (const Range& r : kMap) {
        if (KeyCode < r.first || KeyCode > r.last) continue;
        return KeyTarget{QString::fromLatin1(r.control), r.firstIndex < 0 ? -1 : r.firstIndex + (KeyCode - r.first)};
    }
    return std::nullopt;
}

Int16 Virtual_Key(int qtKey, bool keypad) {
    if (keypad) {
        // The keypad's keys have codes of their own; its arrows (without
        // Num Lock) and Enter are the ordinary ones.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Int16>(96 + (qtKey - Qt::Key_0));
        switch (qtKey) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Enter:
        case Qt::Key_Return: break;
        default: return 0;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<Int16>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Int16>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<Int16>(112 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    // The digit row with Shift held, on the common layout.
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 191;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    default: return 0;
    }
}

}  // namespace keymap

// Every key of the map checks its button first: the digits, punctuation and
// function keys as they always did, the letters too, so that a key never
// does what its disabled button would refuse (talking while the death
// sequence has Talk switched off would replace that sequence).
Int16 AdventureCore::Key_Press(Int16 KeyCode) {
    const std::optional<keymap::KeyTarget> target = keymap::Key_Target(KeyCode);
    if (!target) return KeyCode;
    if (controls_.Enabled(target->ControlName()))
        Fire(target->control, QStringLiteral("Click"), static_cast<Int16>(target->index < 0 ? 0 : target->index));
    return 0;
}

Int16 AdventureCore::txtWimpy_KeyPress(Int16 KeyAscii) {
    const bool digit = KeyAscii >= '0' && KeyAscii <= '9';
    return digit || KeyAscii == 8 ? KeyAscii : 0;
}

// The box holds at most two digits, so its number always fits; an empty box
// stores 0, the figure the clock's flight test reads from it.
void AdventureCore::txtWimpy_LostFocus() {
    const QString text = controls_.Text(QStringLiteral("txtWimpy"));
    bool ok = false;
    const int value = text.toInt(&ok);
    CurrentPlayer()->SetWimpy(ok ? num::CInt(value) : Int16(0));
}
