/*
 * Checks the table that turns classic key codes into the window's command buttons, and the
 * conversion from toolkit keys into those codes. Key_Target must name a button for each mapped
 * code and return nothing for codes beside or outside the map. Virtual_Key must give the same code
 * for a key and its shifted symbol, and a different code for keypad keys.
 */
#include "adventure/keymap.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyMap, EachMappedKeyNamesItsButton) {
    struct Row {
        Int16 code;
        const char* control;
    };
    // Each code must name exactly this control. The spell digits, exits, letter commands and three
    // of the function keys are covered.
    const std::vector<Row> rows = {
        {49, "cmdSpell(0)"},  {50, "cmdSpell(1)"},   {53, "cmdSpell(4)"},  {219, "cmdExits(0)"},
        {222, "cmdExits(1)"}, {191, "cmdExits(2)"},  {186, "cmdExits(3)"}, {65, "cmdAttack"},
        {71, "cmdGetAll"},    {76, "cmdLook"},       {84, "cmdTalk"},      {79, "cmdGetGold"},
        {73, "cmdGive"},      {69, "cmdEquip"},      {68, "cmdDrop"},      {85, "cmdUse"},
        {112, "cmdMantra(0)"}, {114, "cmdMantra(2)"}, {116, "cmdMantra(4)"},
    };
    for (const Row& r : rows) {
        // Tags a failure with the code being checked, so a failing row can be found in the loop.
        SCOPED_TRACE(r.code);
        const auto target = keymap::Key_Target(r.code);
        // ASSERT ends the test on an empty result, so the dereference on the next line never
        // touches a missing target.
        ASSERT_TRUE(target);
        EXPECT_EQ(target->ControlName(), QString::fromLatin1(r.control));
    }
}

TEST(KeyMap, KeysOutsideTheMapHaveNoTarget) {
    // 0 and 6 beside the spell digits, F6 beside the mantras, unmapped
    // letters, the keypad's 1, the backslash, Enter and Space.
    for (Int16 code : std::initializer_list<Int16>{48, 54, 117, 111, 66, 90, 97, 220, 13, 32, 0, -1})
        EXPECT_FALSE(keymap::Key_Target(code)) << code;
}

TEST(KeyMap, ToolkitKeysBecomeTheirClassicCodesWhateverTheShiftState) {
    struct Row {
        int qtKey;
        bool keypad;
        Int16 code;
    };
    // Shift must not matter: Key_1 and Key_Exclam both give 49, which the first test maps to
    // cmdSpell(0). The keypad flag separates Key_1 (49) from keypad 1 (97). Keypad Home yields 0,
    // a code the previous test shows has no target.
    const std::vector<Row> rows = {
        {Qt::Key_A, false, 65},          {Qt::Key_U, false, 85},          {Qt::Key_1, false, 49},
        {Qt::Key_Exclam, false, 49},     {Qt::Key_Percent, false, 53},    {Qt::Key_BracketLeft, false, 219},
        {Qt::Key_BraceLeft, false, 219}, {Qt::Key_Apostrophe, false, 222}, {Qt::Key_QuoteDbl, false, 222},
        {Qt::Key_Slash, false, 191},     {Qt::Key_Question, false, 191},  {Qt::Key_Semicolon, false, 186},
        {Qt::Key_Colon, false, 186},     {Qt::Key_F1, false, 112},        {Qt::Key_F5, false, 116},
        {Qt::Key_1, true, 97},           {Qt::Key_Slash, true, 111},      {Qt::Key_Left, true, 37},
        {Qt::Key_Down, false, 40},       {Qt::Key_Return, false, 13},     {Qt::Key_Home, true, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(keymap::Virtual_Key(r.qtKey, r.keypad), r.code) << r.qtKey;
}

}  // namespace
