#pragma once
// Message boxes shown as real Qt dialogs.
#include "model/msgbox.h"

class QtMessageBoxes : public IMessageBoxes {
public:
    int Show(const QString& text, int style, const QString& title) override;
};
