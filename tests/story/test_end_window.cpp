// The ending window: the caret walks the story one character a tick, waits
// at the end, then the second column takes over; closing and showing again
// starts over.
#include "story/endsequence.h"
#include "story/frmend.h"
#include "support/qt_print.h"

#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

using story::EndSequence;

namespace {

// Ticks from the load until the caret stands just before the final line end.
constexpr int kScrollTicks = 2202;

// Checks the ending sequence twice: once as the EndSequence model, whose handlers the tests call
// directly, and once as the frmEnd window with its two QTextEdit columns and its QTimer. On the
// model the tests read each box's text, caret, colour spans and visibility after Form_Load,
// Timer1_Timer ticks and Display calls. The window tests also call Timer1_Timer by hand, so of the
// QTimer itself they check only its state and interval. Closing and showing the window again must
// put both columns back to their starting state.
TEST(EndStory, OneTextOfTwoPassagesWithItsFixedOpeningAndClosing) {
    const QString& s = EndSequence::Story();
    // The story is 2203 characters long. Form_Load adds "\r\n", so the box holds 2205, which is
    // the span length and the txtEnd2 caret checked below.
    EXPECT_EQ(s.size(), 2203);
    EXPECT_TRUE(s.startsWith("... And through the darkness he appeared."));
    EXPECT_TRUE(s.endsWith("It was finally over. THE END"));
    EXPECT_EQ(s.count("... "), 2);
    const auto second = s.indexOf("... Eventually the darkness came to light.");
    ASSERT_GT(second, 0);
    // The second passage's "..." follows the first passage's last character directly.
    EXPECT_NE(s[second - 1], u' ') << "the passages join without a space";
    EXPECT_FALSE(s.contains('\n'));
    for (const char* told : {"Baal'Zok", "Nelda", "gods", "magic", "fairies", "Pinco", "Palmino", "Brotherhood"})
        EXPECT_TRUE(s.contains(QString::fromUtf8(told))) << told;
}

TEST(EndSequence, TheCaretWalksToTheEndWaitsAndSwapsOnTheHundredNinetyNinthTick) {
    EndSequence seq;
    seq.Form_Load();
    // Load puts the caret at 1 in the first column and at the very end, 2205, in the hidden second
    // column.
    EXPECT_EQ(seq.txtEnd.text, EndSequence::Story() + "\r\n");
    EXPECT_EQ(seq.txtEnd.caret, 1);
    EXPECT_EQ(seq.txtEnd2.caret, 2205);
    EXPECT_TRUE(seq.txtEnd.visible);
    EXPECT_FALSE(seq.txtEnd2.visible);
    ASSERT_EQ(seq.txtEnd.spans.size(), 1u);
    EXPECT_EQ(seq.txtEnd.spans[0].font, "Tempus Sans ITC");
    EXPECT_EQ(seq.txtEnd.spans[0].color, 0xFFFFFF);
    EXPECT_EQ(seq.txtEnd.spans[0].length, 2205);

    // Each tick moves the caret one character, here from 1 to 2.
    seq.Timer1_Timer();
    EXPECT_EQ(seq.txtEnd.caret, 2);
    // This tick and 2201 more make kScrollTicks in all, carrying the caret from 1 to 2203, just
    // before the closing "\r\n". The wait counter already reads 1 at that point.
    for (int i = 1; i < kScrollTicks; ++i) seq.Timer1_Timer();
    EXPECT_EQ(seq.txtEnd.caret, 2203);
    EXPECT_EQ(seq.Counter, 1);
    for (int i = 0; i < 198; ++i) seq.Timer1_Timer();
    EXPECT_TRUE(seq.Timer1Enabled) << "still waiting after 198 ticks at the end";
    EXPECT_EQ(seq.Counter, 199);
    // The 199th tick of waiting takes the counter to 200, stops the timer and swaps the columns.
    // The second column keeps its caret at the end.
    seq.Timer1_Timer();
    EXPECT_FALSE(seq.Timer1Enabled);
    EXPECT_FALSE(seq.txtEnd.visible);
    EXPECT_TRUE(seq.txtEnd2.visible);
    EXPECT_EQ(seq.txtEnd2.caret, 2205);
    // Called directly while Timer1Enabled is false, the handler leaves the counter where the swap
    // put it.
    seq.Timer1_Timer();
    EXPECT_EQ(seq.Counter, 200) << "a stopped timer changes nothing";
}

// Each Display adds its text plus "\r\n": 6002 + 4002 = 10004 characters. Trimming the first 1000
// leaves 9004, shrinks the first span from 6002 to 5002 and moves the second span's start to 5002.
TEST(EndSequence, ALongTextLosesItsFirstThousandCharactersInBothColumns) {
    EndSequence seq;
    seq.Display(QString(6000, 'a'), 0xFF);
    seq.Display(QString(4000, 'b'), 0xFF00);
    for (const story::EndBox* box : {&seq.txtEnd, &seq.txtEnd2}) {
        EXPECT_EQ(box->text.size(), 10004 - 1000);
        EXPECT_TRUE(box->text.startsWith(QString(5000, 'a') + "\r\nb"));
        ASSERT_EQ(box->spans.size(), 2u);
        EXPECT_EQ(box->spans[0].start, 0);
        EXPECT_EQ(box->spans[0].length, 5002);
        EXPECT_EQ(box->spans[1].start, 5002);
        EXPECT_EQ(box->spans[1].color, 0xFF00);
    }
    EXPECT_EQ(seq.txtEnd2.caret, 9004);
}

class EndWindow : public ::testing::Test {
protected:
    // Looks up a child editor by object name and returns null when no child of that name exists.
    QTextEdit* Box(const char* name) { return window.findChild<QTextEdit*>(name); }
    frmEnd window;
};

TEST_F(EndWindow, MirrorsTheCaretAndTheSwapAndStartsOverWhenShownAgain) {
    window.show();
    auto* txtEnd = Box("txtEnd");
    auto* txtEnd2 = Box("txtEnd2");
    ASSERT_TRUE(txtEnd && txtEnd2);
    auto* timer = window.findChild<QTimer*>("Timer1");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 30);
    // The editor's plain text shows the model's "\r\n" as a single "\n".
    EXPECT_EQ(txtEnd->toPlainText(), EndSequence::Story() + "\n");
    EXPECT_EQ(txtEnd->textCursor().position(), 1);
    EXPECT_TRUE(txtEnd->isVisible());
    EXPECT_FALSE(txtEnd2->isVisible());
    for (int i = 0; i < 500; ++i) window.Timer1_Timer();
    EXPECT_EQ(txtEnd->textCursor().position(), 501);

    // Closing halfway through the scroll stops the timer. The next show puts the caret back at 1.
    window.close();  // closing in the middle of the scroll
    EXPECT_FALSE(timer->isActive());
    window.show();
    EXPECT_EQ(txtEnd->textCursor().position(), 1);
    // The full scroll plus the 199-tick wait ends with the columns swapped and the timer stopped.
    for (int i = 0; i < kScrollTicks + 199; ++i) window.Timer1_Timer();
    EXPECT_FALSE(txtEnd->isVisible());
    EXPECT_TRUE(txtEnd2->isVisible());
    EXPECT_FALSE(timer->isActive());
    // characterCount includes the document's final paragraph separator, so one less is the last
    // caret position.
    EXPECT_EQ(txtEnd2->textCursor().position(), txtEnd2->document()->characterCount() - 1);

    window.close();
    window.show();
    EXPECT_TRUE(txtEnd->isVisible());
    EXPECT_FALSE(txtEnd2->isVisible());
    // Showing again reloads the text without appending a second copy.
    EXPECT_EQ(txtEnd2->toPlainText(), EndSequence::Story() + "\n") << "one copy of the story, not two";
    window.close();
}

TEST_F(EndWindow, HasItsSizeAndPlaces) {
    // Fixed window size, with both columns placed in the same rectangle.
    EXPECT_EQ(window.size(), QSize(789, 463));
    EXPECT_EQ(Box("txtEnd")->geometry(), QRect(592, 8, 193, 449));
    EXPECT_EQ(Box("txtEnd2")->geometry(), Box("txtEnd")->geometry());
    EXPECT_TRUE(window.isModal());
    EXPECT_TRUE(Box("txtEnd")->font().bold());
}

}  // namespace
