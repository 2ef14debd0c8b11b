// The library's input dialog: a prompt, an optional icon and one line of text, plain or
// masked with "*" (vPW); "&OK" writes the text to TEXT_INPUT and DLG_CHOICE 1, "&Abbruch"
// gives 3, "&Vorgabe" puts the default text back.
#pragma once

#include <array>
#include <memory>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/TextBox.h"
#include "winui/DialogLook.h"
#include "winui/cls_Connect.h"

namespace vix {

class frm_DialogInput : public forms::Form {
 public:
  explicit frm_DialogInput(QWidget* pOwner = nullptr);
  ~frm_DialogInput() override;

  cls_Connect& CONNECT();
  bool vPW = false;

  forms::Frame* pan_Holder;
  forms::Label* lab_Description;
  forms::Image* img_Icon;
  forms::TextBox* txt_Input;
  DialogSidebar sidebar_;
  forms::Button* but_OK;
  forms::Button* but_Abort;
  forms::Button* but_DefText;
  std::array<forms::Image*, 3> ico_Button{};

 protected:
  void onLoad() override;
  void onFirstPaint() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<cls_Connect> connect_;
};

}  // namespace vix
