// The file dialog: the library's own window for choosing a file to open or a name to save
// under, with drive, folder and file lists, the file types and a name box (logic in DialogFileModel.h).
#pragma once

#include <memory>

#include "platform/forms/Form.h"
#include "winui/DialogFileModel.h"
#include "winui/DialogFileView.h"
#include "winui/cls_Connect.h"

namespace vix::forms {
class Button;
class DriveListBox;
class DropDownList;
class FileListBox;
class FolderListBox;
class TextBox;
}  // namespace vix::forms

namespace vix {

class frm_DialogFile : public forms::Form, private DialogFileView {
 public:
  explicit frm_DialogFile(QWidget* pOwner = nullptr);
  ~frm_DialogFile() override;

  // The parameter block, made on first use.
  cls_Connect& CONNECT();
  // Selecting the name (see DialogFileModel).
  void txt_File_GotFocus();

  forms::DriveListBox* list_Drive;
  forms::FolderListBox* list_Dir;
  forms::FileListBox* list_File;
  forms::TextBox* txt_File;
  forms::DropDownList* list_Filter;
  forms::Button* but_OK;
  forms::Button* but_Abort;
  forms::Button* but_Help;

 protected:
  void onLoad() override;
  void onUnload() override;

 private:
  Text nameText() override;
  void setNameText(const Text& pText) override;
  bool nameHasFocus() override;
  void focusName() override;
  void setFilterItems(const std::vector<Text>& pItems) override;
  void setFilterIndex(int32_t pIndex) override;
  void showError(const Text& pText, const Text& pTitle) override;
  void closeWindow() override;

  std::unique_ptr<cls_Connect> connect_;
  std::unique_ptr<DialogFileModel> logic_;
  bool fillingFilter_ = false;
};

}  // namespace vix
