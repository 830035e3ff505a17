#include "support/scripted_boxes.h"

int ScriptedBoxes::Show(const QString& text, int style, const QString& title) {
    boxes_.push_back({text, style, title});
    if (!answers_.empty()) {
        const int r = answers_.front();
        answers_.pop_front();
        return r;
    }
    switch (vb::ButtonsOf(style)) {
    case vb::vbYesNo:
    case vb::vbYesNoCancel: return vb::vbYes;
    case vb::vbAbortRetryIgnore: return vb::vbAbort;
    case vb::vbRetryCancel: return vb::vbRetry;
    default: return vb::vbOK;
    }
}
