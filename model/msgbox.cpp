#include "model/msgbox.h"

#include "model/bmerror.h"

namespace {
class SilentBoxes : public IMessageBoxes {
public:
    int Show(const QString&, int style, const QString&) override {
        switch (box::ButtonsOf(style)) {
        case box::Buttons::OkCancel: return box::Answer::Ok;
        case box::Buttons::AbortRetryIgnore: return box::Answer::Abort;
        case box::Buttons::YesNoCancel:
        case box::Buttons::YesNo: return box::Answer::Yes;
        case box::Buttons::RetryCancel: return box::Answer::Retry;
        default: return box::Answer::Ok;
        }
    }
};
SilentBoxes g_silent;
IMessageBoxes* g_boxes = nullptr;
}  // namespace

void SetMessageBoxes(IMessageBoxes* boxes) { g_boxes = boxes; }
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
