/*
 * Records every box, then answers with the next scripted result; once the script runs out, with
 * the first button of the box's set (Yes, Abort, Retry, or else Ok).
 */
#include "support/scripted_boxes.h"

int ScriptedBoxes::Show(const QString& text, int style, const QString& title) {
    boxes_.push_back({text, style, title});
    if (!answers_.empty()) {
        const int r = answers_.front();
        answers_.pop_front();
        return r;
    }
    switch (box::ButtonsOf(style)) {
    case box::Buttons::YesNo:
    case box::Buttons::YesNoCancel: return box::Answer::Yes;
    case box::Buttons::AbortRetryIgnore: return box::Answer::Abort;
    case box::Buttons::RetryCancel: return box::Answer::Retry;
    default: return box::Answer::Ok;
    }
}
