// The update check's progress dialog as the program shows it: the dialog set's progress
// window (cls_DialogProcess), opened anew for each phase.
#pragma once

#include <memory>

#include "starter/update/StarterProgress.h"

namespace vix {
class cls_DialogProcess;
}  // namespace vix

namespace vix::starter {

class ProgressDialog : public StarterProgress {
 public:
  ~ProgressDialog() override;

  void openWindow(const Text& pText, const Text& pTitle, int32_t pMax) override;
  void setValue(int32_t pValue) override;
  bool isAborted() override;
  void closeWindow() override;

  // The open dialog, or null.
  cls_DialogProcess* dialog() const { return process_.get(); }

 private:
  std::shared_ptr<cls_DialogProcess> process_;
};

}  // namespace vix::starter
