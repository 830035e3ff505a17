#pragma once
// The online window as its rules see it. frmUpload implements it; tests
// fake it.
#include "model/numeric.h"

#include <QString>

class IUploadView {
public:
    virtual ~IUploadView() = default;
    // Appends one line to the status log in a colour (&H00BBGGRR).
    virtual void PrintStatus(const QString& text, Int32 color) = 0;
    // Shows page 0 to 7; any other number does nothing.
    virtual void Set_Buttons(Int16 page) = 0;
    // The page shown, -1 when none is.
    virtual Int16 VisiblePage() const = 0;
    // Text of a box by its control name ("txtInfo(6)", "txtBio"), and
    // whether a check box is ticked.
    virtual QString Text(const QString& control) const = 0;
    virtual bool Checked(const QString& control) const = 0;
    // True disables pages 1 to 7, false enables them again.
    virtual void Lock_Frame(bool locked) = 0;
    // Closes the online sub-windows that are open.
    virtual void Unload_Online_Forms() = 0;
};
