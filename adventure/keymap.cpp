#include "adventure/keymap.h"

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
        // The keypad's digits have their own codes; its other keys none here.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Int16>(96 + (qtKey - Qt::Key_0));
        return 0;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<Int16>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<Int16>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<Int16>(112 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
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
