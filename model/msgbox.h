#pragma once
// Message boxes. The model and the data store never talk to a window system:
// they ask through this interface, which the Qt front end implements and tests
// replace with a scripted responder.
#include <QString>

namespace vb {
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

constexpr int ButtonsOf(int style) { return style & 7; }
constexpr int IconOf(int style) { return style & 0x70; }
}  // namespace vb

// The program's own title, used where a box is given none.
inline const QString& AppTitle() {
    static const QString t = QStringLiteral("Brindlemoor");
    return t;
}

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // text, buttons + icon (vb::MsgBoxStyle), title (never empty here).
    // Returns a vb::MsgBoxResult.
    virtual int Show(const QString& text, int style, const QString& title) = 0;
};

// Installs the responder; nullptr restores the default, which answers the
// first button of every box without showing anything.
void SetMessageBoxes(IMessageBoxes* boxes);
IMessageBoxes* MessageBoxes();

// Shows a box; an empty title becomes the program's title.
int MsgBox(const QString& text, int style = vb::vbOKOnly, const QString& title = QString());
