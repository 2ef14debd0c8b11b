/*
 * Implements the progress window object. CREATE makes a frm_DialogProcess and shows it modeless.
 * The bar accessors forward to the form's bar, DONE ends the window and frees it, and the
 * destructor ends a window that is still open.
 */
#include "winui/cls_DialogProcess.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Trap.h"
#include "winui/DialogIcons.h"

namespace vix {

cls_DialogProcess::cls_DialogProcess() = default;

cls_DialogProcess::~cls_DialogProcess() {
  if (form_) form_->PROCESS_END();
}

frm_DialogProcess& cls_DialogProcess::hForm() {
  if (!form_) raise(err::kObjectNotSet);
  return *form_;
}

void cls_DialogProcess::CREATE(const Text& pText, const Text& pTitle, const Variant& pIcon, bool pCanAbort) {
  trap("dialogs", [&] {
    // An earlier window is ended and released before form_ is replaced. This step is trapped, so a
    // failure here does not stop the new window.
    if (form_) DONE();
  });
  if (!trap("dialogs", [&] { form_ = std::make_unique<frm_DialogProcess>(); })) return;
  cls_Connect& block = form_->CONNECT();
  trap("dialogs", [&] { block.DLG_TITLE = pTitle; });
  trap("dialogs", [&] { block.DLG_MESSAGE = pText; });
  trap("dialogs", [&] { hSetIcon(block, pIcon); });
  // -1 allows aborting and 0 does not.
  block.DLG_FLAGS = pCanAbort ? -1 : 0;
  trap("dialogs", [&] { form_->showModeless(); });
}

void cls_DialogProcess::RANGE(double pMin, double pMax) {
  MIN(pMin);
  MAX(pMax);
}

double cls_DialogProcess::MIN() {
  return hForm().bar->min();
}

double cls_DialogProcess::MAX() {
  return hForm().bar->max();
}

void cls_DialogProcess::MIN(double pValue) {
  // Unlike the getters and value, these setters do nothing without a window instead of raising.
  if (!form_) return;
  // The value goes through Variant to single precision.
  trap("dialogs", [&] { form_->bar->setMin(Variant(pValue).toSingle()); });
}

void cls_DialogProcess::MAX(double pValue) {
  if (!form_) return;
  trap("dialogs", [&] { form_->bar->setMax(Variant(pValue).toSingle()); });
}

void cls_DialogProcess::value(double pCurVal) {
  frm_DialogProcess& form = hForm();
  form.bar->setValue(Variant(pCurVal).toSingle());
}

double cls_DialogProcess::value() {
  return hForm().bar->value();
}

void cls_DialogProcess::UPDATE() {
  pumpEvents();
}

void cls_DialogProcess::DONE() {
  hForm().PROCESS_END();
  // Resetting form_ makes later calls fail through hForm, and the destructor then ends nothing
  // more.
  form_.reset();
}

bool cls_DialogProcess::ABORTED() {
  return hForm().PROCESS_ABORT();
}

}  // namespace vix
