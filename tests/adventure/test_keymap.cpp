#include "adventure/keymap.h"
#include "adventure/keypreview.h"
#include "support/qt_print.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(KeyMap, EachMappedKeyNamesItsButton) {
    struct Row {
        Int16 code;
        const char* control;
    };
    const std::vector<Row> rows = {
        {49, "cmdSpell(0)"},  {50, "cmdSpell(1)"},   {53, "cmdSpell(4)"},  {219, "cmdExits(0)"},
        {222, "cmdExits(1)"}, {191, "cmdExits(2)"},  {186, "cmdExits(3)"}, {65, "cmdAttack"},
        {71, "cmdGetAll"},    {76, "cmdLook"},       {84, "cmdTalk"},      {79, "cmdGetGold"},
        {73, "cmdGive"},      {69, "cmdEquip"},      {68, "cmdDrop"},      {85, "cmdUse"},
        {112, "cmdMantra(0)"}, {114, "cmdMantra(2)"}, {116, "cmdMantra(4)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        const auto target = keymap::Key_Target(r.code);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->ControlName(), QString::fromLatin1(r.control));
    }
}

TEST(KeyMap, KeysOutsideTheMapHaveNoTarget) {
    // 0 and 6 beside the spell digits, F6 beside the mantras, unmapped
    // letters, the keypad's 1, the backslash, Enter and Space.
    for (Int16 code : {48, 54, 117, 111, 66, 90, 97, 220, 13, 32, 0, -1})
        EXPECT_FALSE(keymap::Key_Target(code)) << code;
}

TEST(KeyMap, ToolkitKeysBecomeTheirClassicCodesWhateverTheShiftState) {
    struct Row {
        int qtKey;
        bool keypad;
        Int16 code;
    };
    const std::vector<Row> rows = {
        {Qt::Key_A, false, 65},          {Qt::Key_U, false, 85},          {Qt::Key_1, false, 49},
        {Qt::Key_Exclam, false, 49},     {Qt::Key_Percent, false, 53},    {Qt::Key_BracketLeft, false, 219},
        {Qt::Key_BraceLeft, false, 219}, {Qt::Key_Apostrophe, false, 222}, {Qt::Key_QuoteDbl, false, 222},
        {Qt::Key_Slash, false, 191},     {Qt::Key_Question, false, 191},  {Qt::Key_Semicolon, false, 186},
        {Qt::Key_Colon, false, 186},     {Qt::Key_F1, false, 112},        {Qt::Key_F5, false, 116},
        {Qt::Key_1, true, 97},           {Qt::Key_Slash, true, 0},        {Qt::Key_Return, false, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(keymap::Virtual_Key(r.qtKey, r.keypad), r.code) << r.qtKey;
}

// A window with a button, a locked log and an editable box, whose mapped
// keys are counted.
class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("&Attack (A)"), &window);
        log = new QTextEdit(&window);
        log->setReadOnly(true);
        box = new QLineEdit(&window);
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(log), static_cast<QWidget*>(box)})
            layout->addWidget(w);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        preview = new KeyPreview(&window, [this](Int16 code) {
            pressed.push_back(code);
            return Int16(0);
        });
        window.show();
    }

    void Press(QWidget* to, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent ev(QEvent::KeyPress, qtKey, mods, text);
        QApplication::sendEvent(to, &ev);
    }

    QWidget window;
    QPushButton* button = nullptr;
    QTextEdit* log = nullptr;
    QLineEdit* box = nullptr;
    KeyPreview* preview = nullptr;
    std::vector<Int16> pressed;
    int clicks = 0;
};

TEST_F(PreviewWindow, AMappedKeyReachesTheMapOnceAndGoesNoFurther) {
    for (auto mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
                      Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        pressed.clear();
        Press(log, Qt::Key_A, mods, QStringLiteral("a"));
        EXPECT_EQ(pressed, std::vector<Int16>{65}) << "modifiers " << mods.toInt();
    }
    Press(button, Qt::Key_BracketLeft, Qt::NoModifier, QStringLiteral("["));
    EXPECT_EQ(pressed.back(), 219) << "a key pressed on a button is mapped too";
    EXPECT_EQ(clicks, 0) << "the map acts, not the focused button";
}

TEST_F(PreviewWindow, TheCaptionsMnemonicDoesNotClaimAMappedKey) {
    QKeyEvent ev(QEvent::ShortcutOverride, Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
    ev.ignore();
    QApplication::sendEvent(log, &ev);
    EXPECT_TRUE(ev.isAccepted());
    EXPECT_TRUE(pressed.empty()) << "the override itself acts on nothing";
}

TEST_F(PreviewWindow, KeysTypedIntoAnEditableBoxAndUnmappedKeysAreLeftAlone) {
    box->setFocus();
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    QApplication::sendEvent(box, &three);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(box, &a);
    EXPECT_EQ(box->text(), QStringLiteral("3a"));
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(log, &b);
    QKeyEvent pad(QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier, QStringLiteral("1"));
    QApplication::sendEvent(log, &pad);
    EXPECT_TRUE(pressed.empty());

    box->setReadOnly(true);  // a locked box is not typed into
    QKeyEvent l(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, QStringLiteral("l"));
    QApplication::sendEvent(box, &l);
    EXPECT_EQ(pressed, std::vector<Int16>{76});
}

TEST_F(PreviewWindow, KeysOfAnotherWindowAreNotMapped) {
    QWidget other;
    auto* b = new QPushButton(QStringLiteral("x"), &other);
    other.show();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(b, &a);
    EXPECT_TRUE(pressed.empty());
}

}  // namespace
