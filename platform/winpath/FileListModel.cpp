/*
 * Lists the files of one folder that match any of the ";"-separated patterns. Every change of
 * folder or pattern and every refresh goes through hList, which opens the folder first and
 * replaces path, pattern, names and selection only once that succeeds, then notifies listeners.
 */
#include "platform/winpath/FileListModel.h"

#include "platform/runtime/Error.h"
#include "platform/winpath/FileWildcard.h"
#include "platform/winpath/OpenFolder.h"

namespace vix::winpath {

namespace {

std::vector<FileWildcard> patternsOf(TextView pattern) {
  std::vector<FileWildcard> patterns;
  size_t start = 0;
  // Using <= lets the text after the last ";" be read too: "*.txt; *.doc" gives two wildcards, and
  // empty or blank parts are dropped.
  while (start <= pattern.size()) {
    size_t end = pattern.find(u';', start);
    if (end == TextView::npos) end = pattern.size();
    const Text part = trim(pattern.substr(start, end - start));
    if (!part.empty()) patterns.emplace_back(part);
    start = end + 1;
  }
  return patterns;
}

bool isAscii(const std::string& s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

FileListModel::FileListModel() {
  try {
    hList(startFolder(), pattern_);
  } catch (const VixError&) {
    hList(u"Z:\\", pattern_);
  }
}

void FileListModel::setPath(TextView path) {
  if (path.empty()) return;
  hList(path, pattern_);
}

void FileListModel::setPattern(TextView pattern) {
  hList(path_, pattern);
}

void FileListModel::refresh() {
  hList(path_, pattern_);
}

void FileListModel::setSelectedRow(int row) {
  if (row < -1 || row >= static_cast<int>(names_.size())) raise(err::kInvalidCall, "FILE");
  selected_ = row;
}

Text FileListModel::selectedName() const {
  return selected_ < 0 ? Text() : names_[selected_];
}

void FileListModel::hList(TextView path, TextView pattern) {
  const OpenFolder folder = openFolder(path);
  const std::vector<FileWildcard> patterns = patternsOf(pattern);
  bool all = false;
  for (const FileWildcard& p : patterns) all = all || p.matchesAll();
  std::vector<Text> names;
  Text upperName;
  for (const FolderEntry& entry : folder.entries) {
    if (entry.folder || !listedName(entry.name)) continue;
    Text name;
    // ASCII names are widened byte by byte, which spares the UTF-8 decoding.
    if (isAscii(entry.name)) {
      name.assign(entry.name.begin(), entry.name.end());
    } else {
      name = fromUtf8(entry.name);
    }
    bool wanted = all;
    // No patterns at all, as from an empty pattern text, leaves every name unwanted.
    if (!wanted && !patterns.empty()) {
      upperName = upper(name);
      for (const FileWildcard& p : patterns) {
        if (p.matchesUpper(upperName)) {
          wanted = true;
          break;
        }
      }
    }
    if (wanted) names.push_back(std::move(name));
  }
  path_ = folder.path;
  pattern_ = Text(pattern);
  names_ = std::move(names);
  // Each new list clears the selection, since the old rows may no longer exist.
  selected_ = -1;
  changed_.notify();
}

}  // namespace vix::winpath
