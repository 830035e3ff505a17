#pragma once
// A message-box responder that records every box and answers from a script.
#include "model/msgbox.h"

#include <QString>
#include <deque>
#include <vector>

struct RecordedBox {
    QString text;
    int style = 0;
    QString title;
    int buttons() const { return box::ButtonsOf(style); }
    int icon() const { return box::IconOf(style); }
};

class ScriptedBoxes : public IMessageBoxes {
public:
    ScriptedBoxes() { SetMessageBoxes(this); }
    ~ScriptedBoxes() override { SetMessageBoxes(nullptr); }

    // Answers used in order; when none is left a box gets its first button.
    void Answer(int result) { answers_.push_back(result); }
    int Show(const QString& text, int style, const QString& title) override;

    const std::vector<RecordedBox>& Boxes() const { return boxes_; }
    std::size_t Count() const { return boxes_.size(); }
    const RecordedBox& Last() const { return boxes_.back(); }
    void Clear() { boxes_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<RecordedBox> boxes_;
};
