/*
 * Holds one cls_DialogProcess window at a time: openWindow closes any earlier window before it
 * opens the next, and closeWindow, which also runs on destruction, finishes the window and drops
 * it.
 */
#include "starter/windows/ProgressDialog.h"

#include "platform/runtime/Error.h"
#include "winui/cls_Dialog.h"
#include "winui/cls_DialogProcess.h"

#include "platform/forms/Application.h"
#include "platform/runtime/Trap.h"

namespace vix::starter {

ProgressDialog::~ProgressDialog() {
  closeWindow();
}

void ProgressDialog::openWindow(const Text& pText, const Text& pTitle, int32_t pMax) {
  closeWindow();
  forms::ensureApplication();
  process_ = DIALOG().PROCESS(pText, pTitle, Variant(u""), true);
  process_->MAX(pMax);
}

void ProgressDialog::setValue(int32_t pValue) {
  // A value beyond the range (an empty last entry) must not end the check.
  trap("starter", [&] {
    if (process_) process_->value(pValue);
  });
}

bool ProgressDialog::isAborted() {
  try {
    // With no window open, or when the dialog raises an error while it is asked, the answer is not
    // aborted, so the check goes on.
    return process_ && process_->ABORTED();
  } catch (const VixError&) {
    return false;
  }
}

void ProgressDialog::closeWindow() {
  if (!process_) return;
  trap("starter", [&] { process_->DONE(); });
  process_.reset();
}

}  // namespace vix::starter
