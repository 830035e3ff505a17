/*
 * Every box goes through the one installed responder, or through a silent one that presses each
 * box's first button when none is installed. A BoxWatch stands in front of the responder it finds
 * and puts it back when destroyed, so watches must end in the reverse order they began. ErrorBox
 * counts boxes that show plain words, which is how a PlainWordsWatch, and TellOnce through it,
 * knows a failure was already told.
 */
#include "model/msgbox.h"

#include "model/bmerror.h"

namespace {
class SilentBoxes : public IMessageBoxes {
public:
    int Show(const QString&, int style, const QString&) override { return FirstAnswer(style); }
};
SilentBoxes g_silent;
IMessageBoxes* g_boxes = nullptr;
}  // namespace

// The low three bits of the style pick the buttons: style 36 (YesNo 4 plus Question 32) gives 4,
// so Yes (6); OkOnly and any code above 5 answer Ok.
int FirstAnswer(int style) {
    switch (box::ButtonsOf(style)) {
    case box::Buttons::OkCancel: return box::Answer::Ok;
    case box::Buttons::AbortRetryIgnore: return box::Answer::Abort;
    case box::Buttons::YesNoCancel:
    case box::Buttons::YesNo: return box::Answer::Yes;
    case box::Buttons::RetryCancel: return box::Answer::Retry;
    default: return box::Answer::Ok;
    }
}

void SetMessageBoxes(IMessageBoxes* boxes) { g_boxes = boxes; }

BoxWatch::BoxWatch(int most) : previous_(MessageBoxes()), most_(most) { SetMessageBoxes(this); }

// MessageBoxes() reports the silent default as &g_silent, so that pointer is mapped back to
// nullptr, leaving no responder installed, as before the watch.
BoxWatch::~BoxWatch() { SetMessageBoxes(previous_ == &g_silent ? nullptr : previous_); }

int BoxWatch::Show(const QString& text, int style, const QString& title) {
    ++asked_;
    // The count comes first so Asked includes skipped boxes: with most 2, the third box is counted
    // and gets its first button without reaching previous_.
    if (most_ >= 0 && asked_ > most_) return FirstAnswer(style);
    return previous_->Show(text, style, title);
}
IMessageBoxes* MessageBoxes() { return g_boxes ? g_boxes : &g_silent; }

int MsgBox(const QString& text, int style, const QString& title) {
    return MessageBoxes()->Show(text, style, title.isEmpty() ? AppTitle() : title);
}

namespace {
// Boxes that have shown an error's plain words, for the watches.
unsigned long long g_plainTold = 0;
}  // namespace

QString ErrorBoxText(const BMError& e, ErrorText layout, const QString& lead) {
    if (!e.PlainWords().isEmpty()) return e.PlainWords();
    const QString number = QString::number(e.Number());
    const QString dash = QStringLiteral(" - ");
    switch (layout) {
    case ErrorText::NumberDescriptionSource: return lead + number + dash + e.Description() + dash + e.Source();
    case ErrorText::DescriptionNumberSource: return lead + e.Description() + dash + number + dash + e.Source();
    case ErrorText::NumberDescriptionFromSource:
        return lead + number + dash + e.Description() + QStringLiteral(" from ") + e.Source();
    case ErrorText::NumberDescription: break;
    }
    return lead + number + dash + e.Description();
}

int ErrorBox(const BMError& e, ErrorText layout, const QString& lead, int style, const QString& title) {
    // The counter only grows; each watch compares it with the value it saw when made.
    if (!e.PlainWords().isEmpty()) ++g_plainTold;
    return MsgBox(ErrorBoxText(e, layout, lead), style, title);
}

PlainWordsWatch::PlainWordsWatch() : start_(g_plainTold) {}
bool PlainWordsWatch::Told() const { return g_plainTold != start_; }

void TellOnce(const PlainWordsWatch& watch, const BMError* cause, const QString& ownLine) {
    if (watch.Told()) return;
    if (cause && !cause->PlainWords().isEmpty()) {
        ErrorBox(*cause, ErrorText::NumberDescription);
        return;
    }
    MsgBox(ownLine);
}
