// The progress window: a title, a description, an optional icon and a progress bar, and when
// the caller allows it an "&Abbruch" button that records the wish to stop (DLG_CHOICE 3)
// without closing the window. Shown without waiting; cls_DialogProcess drives it.
#pragma once

#include <memory>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/ProgressBar.h"
#include "winui/DialogLook.h"
#include "winui/cls_Connect.h"

namespace vix {

class frm_DialogProcess : public forms::Form {
 public:
  explicit frm_DialogProcess(QWidget* pOwner = nullptr);
  ~frm_DialogProcess() override;

  cls_Connect& CONNECT();

  void PROCESS_SET_RANGE(int32_t MIN, int32_t MAX);
  void PROCESS_SET_CUR(int32_t Cur);
  void PROCESS_END();
  bool PROCESS_ABORT();

  forms::Frame* pan_Holder;
  forms::ProgressBar* bar;
  forms::Label* lab_Description;
  forms::Image* img_Icon;
  DialogSidebar sidebar_;
  forms::Button* but_Abort;
  forms::Image* ico_Button;

 protected:
  void onLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<cls_Connect> connect_;
};

}  // namespace vix
