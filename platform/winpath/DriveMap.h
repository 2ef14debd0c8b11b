// The drive letters of Windows path text and the native folders they stand for: Z: is the
// native root, the setting VIX_DRIVES ("C:=/srv/c;D:=/media/stick") maps the other letters.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vix::winpath {

class DriveMap {
 public:
  // Only Z:, the native root.
  DriveMap();

  // Reads "X:=/native/folder" entries separated by ";" (blank entries are skipped). A
  // malformed entry, a relative folder, a letter given twice or an entry for Z: (which is
  // always the root) raises error 5 naming the entry, so a mistyped setting is never
  // silently half used.
  static DriveMap parse(std::string_view setting);
  // The map of the environment's VIX_DRIVES; parsed again only when the value changes.
  static DriveMap fromEnvironment();

  // Native folder of a drive letter (either case), without a trailing "/" except for the
  // root itself; nothing for an unmapped letter.
  std::optional<std::string> nativeRoot(char16_t letter) const;

  struct Located {
    char16_t letter;   // upper case
    std::string rest;  // the path below the drive's folder, without a leading "/"
  };
  // The drive whose folder is the longest prefix (whole names only) of an absolute,
  // normalised native path; Z: when no mapped folder holds it.
  Located locate(std::string_view native) const;

 private:
  std::array<std::string, 26> roots_;  // empty: unmapped
};

}  // namespace vix::winpath
