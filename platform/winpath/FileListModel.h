// The file list behind the form layer's file list control: the files of one folder whose
// names match its pattern, several patterns separated by ";", with the file tools' Windows
// rules and without regard to case. Names beginning with "." are this system's hidden
// files and are not listed, as hidden and system files were not; folders never are.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"
#include "platform/winpath/Listeners.h"

namespace vix::winpath {

class FileListModel {
 public:
  // The current folder (the root of Z: when it has gone) with the pattern "*.*".
  FileListModel();

  // The folder, spelled as in FolderListModel::path().
  const Text& path() const { return path_; }
  // A text that names no readable folder raises "Path not found" (76) and changes nothing;
  // an empty one keeps the folder.
  void setPath(TextView path);
  const Text& pattern() const { return pattern_; }
  // Lists the folder again with the new pattern; an empty pattern lists nothing.
  void setPattern(TextView pattern);
  // Reads the folder again.
  void refresh();

  const std::vector<Text>& names() const { return names_; }
  // -1 when no file is selected; out-of-range rows are refused with error 5.
  int selectedRow() const { return selected_; }
  void setSelectedRow(int row);
  // The selected file's name, "" when none is selected.
  Text selectedName() const;

  // Heard whenever the list of names is made anew.
  void onChange(std::function<void()> listener) { changed_.add(std::move(listener)); }

 private:
  void hList(TextView path, TextView pattern);

  Text path_;
  Text pattern_ = u"*.*";
  std::vector<Text> names_;
  int selected_ = -1;
  Listeners changed_;
};

}  // namespace vix::winpath
