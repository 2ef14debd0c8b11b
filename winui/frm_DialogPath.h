// The folder dialog: a drive and a folder list, the chosen folder spelled out and shortened
// from the left, and a button that makes a subfolder (logic in DialogPathModel.h).
#pragma once

#include <memory>

#include "platform/forms/Form.h"
#include "winui/DialogPathModel.h"
#include "winui/DialogPathView.h"
#include "winui/cls_Connect.h"

namespace vix::forms {
class Button;
class DriveListBox;
class FolderListBox;
class Label;
}  // namespace vix::forms

namespace vix {

class frm_DialogPath : public forms::Form, private DialogPathView {
 public:
  explicit frm_DialogPath(QWidget* pOwner = nullptr);
  ~frm_DialogPath() override;

  // The parameter block, made on first use.
  cls_Connect& CONNECT();

  forms::DriveListBox* list_Drive;
  forms::FolderListBox* list_Dir;
  forms::Label* lab_Current;
  forms::Button* but_OK;
  forms::Button* but_Abort;
  forms::Button* but_Create;
  forms::Button* but_Help;

 protected:
  void onLoad() override;

 private:
  int32_t currentWidth() override;
  int32_t textWidth(const Text& pText) override;
  void setCurrentText(const Text& pText) override;
  Text askText(const Text& pText, const Text& pTitle, const Text& pDefText, const Text& pIcon) override;
  void showMessage(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) override;
  void showError(const Text& pText, const Text& pTitle) override;
  void closeWindow() override;

  std::unique_ptr<cls_Connect> connect_;
  std::unique_ptr<DialogPathModel> logic_;
};

}  // namespace vix
