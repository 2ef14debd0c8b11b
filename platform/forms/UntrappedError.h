// An error that no handler traps ends the program as the original runtime ends it: the system
// message box with the program's name as caption and the text "Laufzeitfehler '53':", an empty
// line and the error's description; the same line on standard error; exit code 1.
//
// Where it is caught: the suite's Qt application (Application.h) wraps the dispatch of every
// event (clicks, timers, sockets, paints, queued calls), so no error ever reaches Qt, which
// would abort the process. A program's entry runs its start (the first form's load, which
// comes before the event loop) through runGuarded().
//
// Decisions of this layer:
// - The suite's own error (VixError) shows its number and description, the standard text when
//   it has none; std::bad_alloc is error 7; any other exception is error 51 with its text.
// - The box is answered like any other window: a scripted run (VIX_DIALOG_SCRIPT) answers it
//   as form `system` with `click OK`, and a run whose script has no line for it closes it.
// - After the box the process ends at once with exit code 1 (streams flushed; no handler runs
//   further, not even those of outer event loops). An error raised while the box is showing
//   gets its line on standard error but no second box.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QString>

namespace vix::forms {

// The box's text for an error: "Laufzeitfehler '<number>':\n\n<description>".
QString untrappedErrorText(int number, const std::string& description);

// Writes the line for `error`, shows the box and ends the process. While the box of an earlier
// error is showing, only writes the line and returns false: the caller abandons its handler and
// the events go on until that box is answered.
bool reportUntrappedError(std::exception_ptr error);
// The same, but never returns: the process ends after the box that is showing, if any.
[[noreturn]] void endWithUntrappedError(std::exception_ptr error);

// Runs `body` and returns its result; an error escaping it ends the program as above.
int runGuarded(const std::function<int()>& body);

}  // namespace vix::forms
