#pragma once
// The rules of the ending window: the closing story in two text columns, the
// first scrolled by its caret one character a tick, then, after a wait at
// the end, swapped for the second, which stands scrolled to its end. The
// window (frmEnd) only mirrors this.
#include "model/numeric.h"

#include <QString>
#include <vector>

namespace story {

// One text column as the rules see it: its text with CR LF line ends (the
// caret counts both), the caret, whether it shows, and the font and colour
// of each inserted part.
struct EndBox {
    struct Span {
        int start = 0;
        int length = 0;
        QString font;
        Int32 color = 0;
    };
    QString text;
    int caret = 0;
    bool visible = true;
    std::vector<Span> spans;
};

class EndSequence {
public:
    static constexpr Int16 WaitTicks = 199;

    // The closing story, told by the hero, one text without line breaks.
    static const QString& Story();

    EndSequence();
    void Form_Load();
    void Display(const QString& text, Int32 color);
    void Timer1_Timer();

    EndBox txtEnd;
    EndBox txtEnd2;
    bool Timer1Enabled = true;
    // Ticks spent at the end of the text, from 1.
    Int16 Counter = 0;
};

}  // namespace story
