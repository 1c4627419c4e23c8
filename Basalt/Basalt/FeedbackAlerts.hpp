// Error dialogs that offer to send a problem report by mail, and the
// handler that turns every uncaught exception into a fatal one.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Exception;
}

namespace basalt {

// Logs "alert_feedback <message> <information>" at level 3, then, on the
// main thread (waiting for it from any other), shows the error dialog:
// titled "Error" with the buttons "Send to support" and "Continue", or, when
// fatal, "Fatal Error" with "Send to support" and "Quit". The dialog shows
// the information cut to 400 units; the prepared problem report, which goes
// to the maker's address and carries the whole information, the facts of
// the application, machine and user and the preferences file, opens in the
// mail program when the user chooses to send it. A fatal alert then ends
// the process with exit status 1. When gathering the facts raises, the
// report is empty and sending opens nothing.
void alert_feedback(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information, bool fatal);
void alert_feedback_nonfatal(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information);
[[noreturn]] void alert_feedback_fatal(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information);

// A fatal feedback alert for an uncaught exception: its name as the
// message, and " <description> <reason> <user info> <call stack>" as the
// information.
[[noreturn]] void exceptionHandler(const ns::Exception& exception);

namespace detail {
// The text of the feedback dialog: the message, the note on the support,
// and the information shortened to 400 units.
ns::Ref<ns::String> feedbackDialogText(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& information);
}  // namespace detail

}  // namespace basalt
