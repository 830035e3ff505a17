#pragma once
// Message boxes. The model and the data store never talk to a window system:
// they ask through this interface, which the Qt front end implements and tests
// replace with a scripted responder.
#include <QString>

namespace box {
// A box's style is one number: its buttons plus its icon.
namespace Buttons {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
}  // namespace Buttons
namespace Icon {
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
}  // namespace Icon
// The button the player pressed.
namespace Answer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace Answer

constexpr int ButtonsOf(int style) { return style & 7; }
constexpr int IconOf(int style) { return style & 0x70; }
}  // namespace box

// The program's own title, used where a box is given none.
inline const QString& AppTitle() {
    static const QString t = QStringLiteral("Brindlemoor");
    return t;
}

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // text, buttons + icon (box::Buttons, box::Icon), title (never empty here).
    // Returns a box::Answer.
    virtual int Show(const QString& text, int style, const QString& title) = 0;
};

// Installs the responder; nullptr restores the default, which answers the
// first button of every box without showing anything.
void SetMessageBoxes(IMessageBoxes* boxes);
IMessageBoxes* MessageBoxes();

// Shows a box; an empty title becomes the program's title.
int MsgBox(const QString& text, int style = box::Buttons::OkOnly, const QString& title = QString());

// The answer a box gets when nobody presses a button: its first button.
int FirstAnswer(int style);

// While it is in place, the boxes shown go on to the responder installed
// before it, at most `most` of them: the later ones are counted and get
// their first button without being shown. Put back as it was when it goes.
class BoxWatch : public IMessageBoxes {
public:
    explicit BoxWatch(int most = -1);  // -1: no limit, only the count
    ~BoxWatch() override;
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    int Show(const QString& text, int style, const QString& title) override;
    // Boxes asked for while in place, shown or not.
    int Asked() const { return asked_; }

private:
    IMessageBoxes* previous_;
    int most_;
    int asked_ = 0;
};

class BMError;

// The one way an error's number, description and source become a box's
// text. Each box keeps its own order of the parts; they are joined by " - ".
// An error that carries plain words (a full disk, a damaged data file)
// shows them alone, in every layout and without the lead: the player is
// told what happened, not a number.
enum class ErrorText {
    NumberDescription,            // "6 - Overflow"
    NumberDescriptionSource,      // "9 - Subscript out of range - Spells"
    DescriptionNumberSource,      // "Overflow - 6 - Brindlemoor data file"
    NumberDescriptionFromSource,  // "6 - Overflow from Brindlemoor"
};
// The text of an error box; lead goes before it ("Error creating item, ").
QString ErrorBoxText(const BMError& e, ErrorText layout, const QString& lead = QString());
// Shows the box for the error with that text.
int ErrorBox(const BMError& e, ErrorText layout, const QString& lead = QString(), int style = box::Buttons::OkOnly,
             const QString& title = QString());

// Watches for errors told in plain words while it lives: a caller whose
// step failed adds its own line only when the step has not told the player
// already, so that a refused write is told once.
class PlainWordsWatch {
public:
    PlainWordsWatch();
    // True when a box has shown an error's plain words since the watch began.
    bool Told() const;

private:
    unsigned long long start_;
};
// Tells the error once: nothing when the watch saw its plain words told
// already; its plain words when it has them; else the caller's own line.
void TellOnce(const PlainWordsWatch& watch, const BMError* cause, const QString& ownLine);
