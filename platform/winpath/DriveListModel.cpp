/*
 * Builds the drive list from a drive map: one entry per mapped letter from A: to Z:, each named by
 * its volume's label when the folder tops its own file system, else by the folder's last name. The
 * chosen entry starts at the current folder's drive; setDrive and setIndex move it and notify
 * listeners only when it actually changes.
 */
#include "platform/winpath/DriveListModel.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/runtime/Error.h"
#include "platform/winpath/OpenFolder.h"

namespace vix::winpath {

namespace {

constexpr int kDeviceUnavailable = 68;

// udev writes blanks and other odd characters of a label as "\x20".
std::string decodeLabel(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // A "\x" with two hex digits becomes one byte: in "My\x20Stick" the digits "20" give 0x20, so
    // the result is "My Stick", and the index then skips the three characters after the backslash.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::string labelOf(const std::string& nativeRoot) {
  struct stat folder, parent;
  if (::stat(nativeRoot.c_str(), &folder) != 0) return {};
  const std::string up = nativeRoot == "/" ? "/" : nativeRoot + "/..";
  // A folder inside a file system is no volume of its own, whatever its file system's label.
  if (nativeRoot != "/" && (::stat(up.c_str(), &parent) != 0 || parent.st_dev == folder.st_dev)) return {};
  constexpr char kLabels[] = "/dev/disk/by-label";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(kLabels), closedir);
  if (!dir) return {};
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat device;
    // stat follows each label link to its block device, whose device number equals the st_dev of
    // the files on that file system.
    if (::stat((std::string(kLabels) + "/" + name).c_str(), &device) == 0 && S_ISBLK(device.st_mode) &&
        device.st_rdev == folder.st_dev) {
      return decodeLabel(name);
    }
  }
  return {};
}

bool isLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

DriveMap environmentMap() {
  try {
    return DriveMap::fromEnvironment();
  } catch (const VixError&) {
    return DriveMap();
  }
}

}  // namespace

Text DriveEntry::caption() const {
  Text text{toLower(letter), u':'};
  if (!volume.empty()) text += u" [" + volume + u"]";
  return text;
}

Text volumeName(const std::string& nativeRoot) {
  std::string name = labelOf(nativeRoot);
  // Without a label the folder's last name is used: "/media/stick" gives "stick".
  if (name.empty() && nativeRoot != "/") name = nativeRoot.substr(nativeRoot.rfind('/') + 1);
  return fromUtf8(name);
}

DriveListModel::DriveListModel() : DriveListModel(environmentMap()) {}

DriveListModel::DriveListModel(const DriveMap& drives) {
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
    if (const std::optional<std::string> root = drives.nativeRoot(letter)) {
      entries_.push_back({letter, volumeName(*root)});
    }
  }
  const char16_t here = currentDrive()[0];
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].letter == here) current_ = static_cast<int>(i);
  }
  // When no entry has the current folder's letter, the last entry is chosen, which is Z: for maps
  // from parse or the default constructor, as both always hold Z:.
  if (entries_[current_].letter != here) current_ = static_cast<int>(entries_.size()) - 1;  // Z:
}

void DriveListModel::setDrive(TextView drive) {
  if (drive.size() < 2 || !isLetter(drive[0]) || drive[1] != u':') raise(kDeviceUnavailable, "DRIVE");
  const char16_t wanted = toUpper(drive[0]);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].letter == wanted) {
      setIndex(static_cast<int>(i));
      return;
    }
  }
  raise(kDeviceUnavailable, "DRIVE");
}

void DriveListModel::setIndex(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) raise(err::kInvalidCall, "DRIVE");
  if (index == current_) return;
  current_ = index;
  changed_.notify();
}

Text DriveListModel::currentDrive() {
  return startFolder().substr(0, 2);
}

}  // namespace vix::winpath
