// The folder list behind the form layer's folder list control: the open folder with its
// ancestors from the drive's root down, then its subfolders, sorted like every listing.
// A line may be selected without being opened; opening it makes it the open folder.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"
#include "platform/winpath/Listeners.h"

namespace vix::winpath {

struct FolderRow {
  Text path;  // Windows path text of the line's folder
  Text name;  // what the line shows: "Z:\" for a root, else the folder's name
  int depth;  // 0 for the root
  bool open;  // the open folder or one of its ancestors
};

class FolderListModel {
 public:
  // Opens the current folder (the root of Z: when it has gone).
  FolderListModel();

  // The open folder in the file system's spelling, without a trailing backslash except at a
  // drive's root ("Z:\home\u", "Z:\").
  const Text& path() const { return path_; }
  // Opens a folder given as any Windows path text; an empty text keeps the folder open as
  // it is. A text that names no readable folder raises "Path not found" (76) and changes
  // nothing. Listeners hear of it when the open folder changes.
  void setPath(TextView path);
  // Reads the open folder's subfolders again (after one was made); the selection goes back
  // to the open folder.
  void refresh();

  const std::vector<FolderRow>& rows() const { return rows_; }
  int openRow() const { return openRow_; }
  int selectedRow() const { return selected_; }
  // Out-of-range rows are refused with error 5.
  void setSelectedRow(int row);
  // Opens the selected line's folder.
  void openSelected();

  void onChange(std::function<void()> listener) { changed_.add(std::move(listener)); }
  // Heard when the selection moves without a folder being opened.
  void onSelect(std::function<void()> listener) { selectedChanged_.add(std::move(listener)); }

 private:
  void hShow(TextView path);

  Text path_;
  std::vector<FolderRow> rows_;
  int openRow_ = 0;
  int selected_ = 0;
  Listeners changed_;
  Listeners selectedChanged_;
};

}  // namespace vix::winpath
