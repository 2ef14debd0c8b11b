// The drive list behind the form layer's drive list control: the letters of the drive map
// (Z: is the native root, the others come from VIX_DRIVES), each with its volume's name,
// and the drive chosen, which starts as the drive of the current folder.
//
// The volume name is the file system's label when the drive's folder is the top of a
// labelled file system, else the name of the drive's folder ("stick" for /media/stick);
// the root has none. Entries read as the original runtime wrote them: "d: [stick]", "z:".
#pragma once

#include <vector>

#include "platform/runtime/Text.h"
#include "platform/winpath/DriveMap.h"
#include "platform/winpath/Listeners.h"

namespace vix::winpath {

struct DriveEntry {
  char16_t letter;  // upper case
  Text volume;
  Text caption() const;
};

// The volume name of a drive's native folder (see above).
Text volumeName(const std::string& nativeRoot);

class DriveListModel {
 public:
  // The drives of VIX_DRIVES; a setting that cannot be read leaves Z: alone.
  DriveListModel();
  explicit DriveListModel(const DriveMap& drives);

  const std::vector<DriveEntry>& entries() const { return entries_; }
  int currentIndex() const { return current_; }
  char16_t letter() const { return entries_[current_].letter; }
  // "X:" of the chosen drive.
  Text driveLetter() const { return Text{letter(), u':'}; }
  // The chosen entry's caption, as the runtime's Drive property reads.
  Text drive() const { return entries_[current_].caption(); }

  // Takes the drive from the first letter of "X:", "x:\folder" or a caption. A text that
  // does not begin with a drive, or names a drive that is not in the list, raises "Device
  // unavailable" (68). Listeners hear of it only when the drive changes.
  void setDrive(TextView drive);
  void setIndex(int index);

  // "X:" of the current folder (Z: when it has gone): where the list starts.
  static Text currentDrive();

  void onChange(std::function<void()> listener) { changed_.add(std::move(listener)); }

 private:
  std::vector<DriveEntry> entries_;
  int current_ = 0;
  Listeners changed_;
};

}  // namespace vix::winpath
