/*
 * Shows the open folder as a chain of rows from its drive's root down, followed by its subfolders.
 * hShow rebuilds the rows and resets the selection to the open row without notifying; setPath
 * notifies only when the path changes, so refresh stays silent.
 */
#include "platform/winpath/FolderListModel.h"

#include "platform/runtime/Error.h"
#include "platform/winpath/OpenFolder.h"

namespace vix::winpath {

FolderListModel::FolderListModel() {
  try {
    hShow(startFolder());
  } catch (const VixError&) {
    hShow(u"Z:\\");
  }
}

void FolderListModel::setPath(TextView path) {
  if (path.empty()) return;
  const Text before = path_;
  hShow(path);
  if (path_ != before) changed_.notify();
}

void FolderListModel::refresh() {
  hShow(path_);
}

void FolderListModel::setSelectedRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) raise(err::kInvalidCall, "DIR");
  if (row == selected_) return;
  selected_ = row;
  selectedChanged_.notify();
}

void FolderListModel::openSelected() {
  setPath(rows_[selected_].path);
}

void FolderListModel::hShow(TextView path) {
  const OpenFolder folder = openFolder(path);
  std::vector<FolderRow> rows;
  // "Z:\home\u": the root "Z:\", then one line per name below it.
  const Text& text = folder.path;
  rows.push_back({text.substr(0, 3), text.substr(0, 3), 0, true});
  size_t start = 3;
  while (start < text.size()) {
    size_t end = text.find(u'\\', start);
    if (end == Text::npos) end = text.size();
    rows.push_back(
        {text.substr(0, end), text.substr(start, end - start), static_cast<int>(rows.size()), true});
    start = end + 1;
  }
  const int openRow = static_cast<int>(rows.size()) - 1;
  // At a root the path already ends in "\", so no second one is added.
  const Text below = text.size() > 3 ? text + u'\\' : text;
  for (const FolderEntry& entry : folder.entries) {
    if (!entry.folder || !listedName(entry.name)) continue;
    Text name = fromUtf8(entry.name);
    rows.push_back({below + name, std::move(name), openRow + 1, false});
  }
  path_ = folder.path;
  rows_ = std::move(rows);
  openRow_ = openRow;
  selected_ = openRow;
}

}  // namespace vix::winpath
