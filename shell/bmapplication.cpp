/*
 * Wraps Qt's event dispatch: an exception thrown out of any handler is shown in a message box and
 * the event counts as unhandled, while ProgramEnded passes on untouched. Report_Handler_Error
 * picks the box by the kind of error.
 */
#include "shell/bmapplication.h"

#include "model/bmerror.h"
#include "model/msgbox.h"
#include "model/program.h"

BMApplication::BMApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void Report_Handler_Error(const std::exception& e) {
    // A BMError without plain words gets a critical box titled "Unexpected Error"; any other
    // exception shows its what() text.
    if (const auto* b = dynamic_cast<const BMError*>(&e)) {
        // A refused write (a full disk) is no unexpected error: its plain
        // words go under the program's own title.
        if (!b->PlainWords().isEmpty()) {
            ErrorBox(*b, ErrorText::NumberDescription, QString(), box::Buttons::OkOnly | box::Icon::Exclamation);
            return;
        }
        ErrorBox(*b, ErrorText::NumberDescription, QString(), box::Buttons::OkOnly | box::Icon::Critical,
                 QStringLiteral("Unexpected Error"));
        return;
    }
    // what() is read as locally encoded bytes.
    MsgBox(QString::fromLocal8Bit(e.what()), box::Buttons::OkOnly | box::Icon::Critical, QStringLiteral("Unexpected Error"));
}

bool BMApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const ProgramEnded&) {
        // ProgramEnded is rethrown so that it leaves the event loop instead of being reported as
        // an error.
        throw;
    } catch (const std::exception& e) {
        Report_Handler_Error(e);
    } catch (...) {
        MsgBox(QStringLiteral("An unknown error occurred."), box::Buttons::OkOnly | box::Icon::Critical, QStringLiteral("Unexpected Error"));
    }
    // This is reached only after a report; false tells Qt the event was not handled.
    return false;
}
