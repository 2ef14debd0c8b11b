#include "platform/forms/UntrappedError.h"

#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>

#include "platform/forms/Application.h"
#include "platform/forms/Session.h"
#include "platform/forms/SystemMessageBox.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/SupportLibrary.h"

namespace vix::forms {

QString untrappedErrorText(int number, const std::string& description) {
  return QStringLiteral("Laufzeitfehler '%1':\n\n%2").arg(number).arg(QString::fromStdString(description));
}

bool reportUntrappedError(std::exception_ptr error) {
  static bool ending = false;
  const UntrappedError d = describeUntrapped(error);
  const std::string name = vix::programName();
  std::fprintf(stderr, "%s: Laufzeitfehler '%d': %s\n", name.c_str(), d.number, d.description.c_str());
  std::fflush(stderr);
  // While the box of an earlier error waits for its answer, the events go on; a later error
  // only abandons its own handler, so the first box is answered and logged before the end.
  if (ending) return false;
  ending = true;
  // Without a screen for the box the line above is all there can be.
  const bool boxShowable = QCoreApplication::instance() || missingSession().empty();
  try {
    if (boxShowable) {
      ensureApplication();
      systemMessageBox(untrappedErrorText(d.number, d.description), QString::fromStdString(name),
                       SystemButtons::Ok, SystemIcon::Critical);
    }
  } catch (...) {
    // The untrapped-error path itself: the line on standard error has said it; the program ends
    // all the same.
  }
  std::fflush(nullptr);
  ::_exit(1);
}

void endWithUntrappedError(std::exception_ptr error) {
  reportUntrappedError(error);
  std::fflush(nullptr);
  ::_exit(1);
}

int runGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (...) {  // the guarded entry: whatever escaped is the untrapped error
    endWithUntrappedError(std::current_exception());
  }
}

}  // namespace vix::forms
