// The one builder of error boxes: each layout puts number, description and
// source where its box has them, joined by " - ", and the box carries the
// style and title. An error told in plain words shows them alone.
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
        {ErrorText::NumberDescription, "", "6 - Overflow"},
        {ErrorText::NumberDescription, "Error creating item, ", "Error creating item, 6 - Overflow"},
        {ErrorText::NumberDescriptionSource, "", "6 - Overflow - Spells"},
        {ErrorText::DescriptionNumberSource, "", "Overflow - 6 - Spells"},
        {ErrorText::NumberDescriptionFromSource, "", "6 - Overflow from Spells"},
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

TEST(ErrorBox, PlainWordsStandAloneInEveryLayoutAndAreToldOnce) {
    BMError full(-2147467259, QStringLiteral("database or disk is full"), QStringLiteral("Brindlemoor data file"));
    full.SetPlainWords(QStringLiteral("The data file could not be written: the disk is full. Nothing was changed."));
    const BMError other(6, QStringLiteral("Overflow"));
    ScriptedBoxes boxes;
    for (ErrorText layout : {ErrorText::NumberDescription, ErrorText::NumberDescriptionSource,
                             ErrorText::DescriptionNumberSource, ErrorText::NumberDescriptionFromSource})
        EXPECT_EQ(ErrorBoxText(full, layout, QStringLiteral("Error creating item, ")), full.PlainWords());

    // A caller's own line follows a failure only when its plain words were
    // not told yet; an error with plain words that nobody told is told in them.
    struct Case {
        const char* what;
        bool toldBefore;
        const BMError* cause;
        QString shown;
    };
    const Case cases[] = {
        {"told by the step", true, &full, QString()},
        {"not told, plain words", false, &full, full.PlainWords()},
        {"not told, another error", false, &other, QStringLiteral("Error saving.")},
        {"not told, no error", false, nullptr, QStringLiteral("Error saving.")},
        {"another error told by the step", true, &other, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        const PlainWordsWatch watch;
        if (c.toldBefore) ErrorBox(*c.cause, ErrorText::NumberDescription);
        const bool plain = c.toldBefore && !c.cause->PlainWords().isEmpty();
        EXPECT_EQ(watch.Told(), plain);
        TellOnce(watch, c.cause, QStringLiteral("Error saving."));
        if (c.shown.isEmpty()) {
            EXPECT_EQ(boxes.Count(), plain ? 1u : 2u);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.shown);
        }
    }
}

}  // namespace
