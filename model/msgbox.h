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

class BMError;

// The one way an error's number, description and source become a box's
// text. Each box keeps its own layout; they differ only in the order of the
// parts and what stands between them.
enum class ErrorText {
    NumberDescription,        // "6Overflow": the number immediately followed by the description
    NumberDashDescription,    // "6 - Overflow"
    NumberDescriptionSource,  // "9Subscript out of rangeSpells"
    DescriptionNumberSource,  // "Overflow6Brindlemoor data file"
};
// The text of an error box; lead goes before it ("Error creating item, ").
QString ErrorBoxText(const BMError& e, ErrorText layout, const QString& lead = QString());
// Shows the box for the error with that text.
int ErrorBox(const BMError& e, ErrorText layout, const QString& lead = QString(), int style = vb::vbOKOnly,
             const QString& title = QString());
