#include "starter/windows/ProgressDialog.h"

#include "platform/runtime/Error.h"
#include "winui/cls_Dialog.h"
#include "winui/cls_DialogProcess.h"

#include "platform/forms/Application.h"

namespace vix {

ProgressDialog::~ProgressDialog() {
  CLOSE();
}

void ProgressDialog::OPEN(const Text& pText, const Text& pTitle, int32_t pMax) {
  CLOSE();
  forms::ensureApplication();
  process_ = DIALOG().PROCESS(pText, pTitle, Variant(u""), true);
  process_->MAX(pMax);
}

void ProgressDialog::VALUE(int32_t pValue) {
  // A value beyond the range (an empty last entry) must not end the check.
  try {
    if (process_) process_->value(pValue);
  } catch (const VixError&) {
  }
}

bool ProgressDialog::ABORTED() {
  try {
    return process_ && process_->ABORTED();
  } catch (const VixError&) {
    return false;
  }
}

void ProgressDialog::CLOSE() {
  if (!process_) return;
  try {
    process_->DONE();
  } catch (const VixError&) {
  }
  process_.reset();
}

}  // namespace vix
