// The logic of the file dialog frm_DialogFile without its widgets: loading from the
// parameter block, the file types, the drive and folder changes, and the walk by which a
// confirmed name (a file, "D:", "D:name", "..", a leading "\", subfolders, wildcards) moves
// the lists or chooses the file. The window forwards its events to the handlers of the same
// names; the tests drive them over real folders.
//
// Decisions of this implementation:
// - Saving with an empty default extension adds nothing to a name without a dot (a lone
//   "." would make a name nobody asked for).
// - Choosing a file type takes the pattern that the type was built from, so a type whose
//   name holds "(" ("Texte (*.txt)|*.txt") still gets its pattern.
// - "C:", the drive that the lists fall back to when a drive is not ready, is the drive of
//   the current folder.
// - Enter in the folder list opens the selected folder and, like the Space key there,
//   passes over a folder that cannot be opened.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/Text.h"
#include "platform/winpath/DriveListModel.h"
#include "platform/winpath/FileListModel.h"
#include "platform/winpath/FolderListModel.h"
#include "winui/DialogFileView.h"
#include "winui/cls_Connect.h"

namespace vix {

class DialogFileModel {
 public:
  // Follows the changes of the drive and folder lists from now on.
  DialogFileModel(cls_Connect& pConnect, DialogFileView& pView, winpath::DriveListModel& pDrive,
                  winpath::FolderListModel& pDir, winpath::FileListModel& pFile);
  DialogFileModel(const DialogFileModel&) = delete;
  DialogFileModel& operator=(const DialogFileModel&) = delete;

  void Form_Load();
  void Form_Unload();
  void list_Filter_Click(int32_t pIndex);
  void list_Dir_GotFocus() { dirHasFocus_ = true; }
  void list_Dir_LostFocus() { dirHasFocus_ = false; }
  void list_Dir_KeyPress(int32_t pKeyAscii);
  void list_File_Click();
  void list_File_DblClick();
  void but_OK_Click();
  void but_Abort_Click();
  void but_Help_Click();
  // Selecting the name: the name box takes the focus with its text selected, unless it has it.
  void txt_File_GotFocus();

  const std::vector<Text>& filterItems() const { return filterItems_; }
  int32_t filterIndex() const { return filterIndex_; }

 private:
  void list_Drive_Change();
  void list_Dir_Change();
  void hConfirm();
  void hWalk(Text& prName);
  void hShowPattern();

  cls_Connect& connect_;
  DialogFileView& view_;
  winpath::DriveListModel& drive_;
  winpath::FolderListModel& dir_;
  winpath::FileListModel& file_;
  std::vector<Text> filterItems_;
  std::vector<Text> filterPatterns_;
  int32_t filterIndex_ = -1;
  bool dirHasFocus_ = false;
};

}  // namespace vix
