// The logic of the folder dialog frm_DialogPath without its widgets: loading from the
// parameter block, the drive change, the chosen-folder line shortened from the left, the
// new subfolder and the buttons. The window forwards its events to the handlers of the same
// names.
//
// Decisions of this implementation:
// - A new subfolder is one level below the open folder: a name holding "\", "/" or ".." is
//   refused with the dialog's own error message instead of making a folder elsewhere.
// - "C:", the drive that the lists fall back to when a drive is not ready, is the drive of
//   the current folder.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/runtime/Text.h"
#include "platform/winpath/DriveListModel.h"
#include "platform/winpath/FolderListModel.h"
#include "winui/DialogPathView.h"
#include "winui/cls_Connect.h"

namespace vix {

// The line " X:\folder" shortened from the left until it is no wider than pLimit: the blank
// and the drive give way to "..." first, then one character more each round.
Text elideFolderLine(const Text& pLine, int32_t pLimit, const std::function<int32_t(const Text&)>& pWidth);

class DialogPathModel {
 public:
  // Follows the changes of the drive and folder lists from now on.
  DialogPathModel(cls_Connect& pConnect, DialogPathView& pView, winpath::DriveListModel& pDrive,
                  winpath::FolderListModel& pDir);
  DialogPathModel(const DialogPathModel&) = delete;
  DialogPathModel& operator=(const DialogPathModel&) = delete;

  void Form_Load();
  void list_Dir_KeyPress(int32_t pKeyAscii);
  void but_Create_Click();
  void but_OK_Click();
  void but_Abort_Click();
  void but_Help_Click();
  // Shows the open folder in the chosen-folder line again (after the line's width changed).
  void list_Dir_Change();

 private:
  void list_Drive_Change();
  void hCreate();

  cls_Connect& connect_;
  DialogPathView& view_;
  winpath::DriveListModel& drive_;
  winpath::FolderListModel& dir_;
};

}  // namespace vix
