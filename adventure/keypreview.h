#pragma once
// Key preview for the adventure window: every key pressed while the window
// is active reaches the key map before the focused control does. A mapped
// key goes no further (not to the control, not to a caption's mnemonic), so
// one press acts once; keys typed into an editable text box are left alone.
#include "model/numeric.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class KeyPreview : public QObject {
    Q_OBJECT
public:
    // keyPress gets the key code and returns 0 for a key of the map.
    KeyPreview(QWidget* window, std::function<Int16(Int16)> keyPress);
    ~KeyPreview() override;

    // Whether keys typed into this widget are its own text.
    static bool Takes_Text(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    std::function<Int16(Int16)> keyPress_;
};
