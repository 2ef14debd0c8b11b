// The progress window's object: CREATE opens the window and returns at once, the caller moves
// the bar and polls ABORTED while it lets window events run, DONE closes the window.
// Without a window the reads, the value write, ABORTED and DONE fail with error 91.
#pragma once

#include <memory>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"
#include "winui/frm_DialogProcess.h"

namespace vix {

class cls_DialogProcess : public Object {
 public:
  cls_DialogProcess();
  ~cls_DialogProcess() override;
  Text className() const override { return u"cls_DialogProcess"; }

  // A window still open from an earlier CREATE is closed first.
  void CREATE(const Text& pText, const Text& pTitle, const Variant& pIcon = Variant(u""),
              bool pCanAbort = true);
  void RANGE(double pMin, double pMax);
  double MIN();
  double MAX();
  void MIN(double pValue);
  void MAX(double pValue);
  void value(double pCurVal);
  double value();
  void UPDATE();
  void DONE();
  bool ABORTED();

  // The open window, or null.
  frm_DialogProcess* form() const { return form_.get(); }

 private:
  frm_DialogProcess& hForm();

  std::unique_ptr<frm_DialogProcess> form_;
};

}  // namespace vix
