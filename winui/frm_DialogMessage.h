// The library's message box: a title, a text that sizes the window, an optional 32-pixel icon,
// and one to three buttons of a fixed catalogue in the side bar; the clicked button's code goes
// to DLG_CHOICE (0 when the window is closed without one).
#pragma once

#include <array>
#include <memory>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "winui/DialogLook.h"
#include "winui/cls_Connect.h"

namespace vix {

// One button of a set: the icon name that keys its image, its code and its caption (an empty
// caption means no button).
struct ButtonSlot {
  Text icon;
  int16_t code = 0;
  Text caption;
};

// The three slots that a button set selects (only its three lowest bits count).
std::array<ButtonSlot, 3> hButtonSet(int32_t pButton);

class frm_DialogMessage : public forms::Form {
 public:
  explicit frm_DialogMessage(QWidget* pOwner = nullptr);
  ~frm_DialogMessage() override;

  cls_Connect& CONNECT();

  forms::Frame* pan_Holder;
  forms::PictureBox* img_Icon;
  forms::Label* lab_Description;
  DialogSidebar sidebar_;
  std::array<forms::Button*, 3> but_Sel{};
  std::array<forms::Image*, 3> ico_Button{};

 protected:
  void onLoad() override;
  void onFirstPaint() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<cls_Connect> connect_;
  std::array<int16_t, 3> codes_{};
};

}  // namespace vix
