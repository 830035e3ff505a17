// The one builder of error boxes: each layout puts number, description and
// source where its box has them, and the box carries the style and title.
#include "model/bmerror.h"
#include "model/msgbox.h"
#include "support/qt_print.h"
#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorBox, EachLayoutRunsThePartsTogetherInItsOrder) {
    const BMError e(6, QStringLiteral("Overflow"), QStringLiteral("Spells"));
    struct Case {
        ErrorText layout;
        const char* lead;
        const char* text;
    };
    const Case cases[] = {
        {ErrorText::NumberDescription, "", "6Overflow"},
        {ErrorText::NumberDescription, "Error creating item, ", "Error creating item, 6Overflow"},
        {ErrorText::NumberDashDescription, "", "6 - Overflow"},
        {ErrorText::NumberDescriptionSource, "", "6OverflowSpells"},
        {ErrorText::DescriptionNumberSource, "", "Overflow6Spells"},
    };
    ScriptedBoxes boxes;
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorBoxText(e, c.layout, QString::fromLatin1(c.lead)), QString::fromLatin1(c.text));
        ErrorBox(e, c.layout, QString::fromLatin1(c.lead), box::Buttons::OkOnly | box::Icon::Exclamation, QStringLiteral("T"));
        EXPECT_EQ(boxes.Last().text, QString::fromLatin1(c.text));
        EXPECT_EQ(boxes.Last().title, QStringLiteral("T"));
        EXPECT_EQ(boxes.Last().icon(), box::Icon::Exclamation);
    }
    ErrorBox(e, ErrorText::NumberDescription);
    EXPECT_EQ(boxes.Last().title, AppTitle());
}

}  // namespace
