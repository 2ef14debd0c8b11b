// A copy of a file that replaces its target only when it is complete: the bytes go to a new
// file beside the target with the source's permissions and modification time, which commit
// renames over the target. A running program keeps the file it runs, and a fault never leaves
// half a file under the target's name. The new file has the suite's hidden temporary name
// (os::temporaryBeside), locked while it is written, and the first copy into a folder clears
// what copies of killed runs left there.
#pragma once

#include <memory>
#include <string>

#include "platform/os/SafeFile.h"

namespace vix::starter {

class FileReplacement {
 public:
  // Writes the copy of pSource (native) beside pTarget (native), with the source's permissions
  // less pClearedBits; raises the file error when the source cannot be read or the copy cannot
  // be written (nothing is left behind then).
  FileReplacement(const std::string& pSource, const std::string& pTarget, mode_t pClearedBits = 0);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Without commit the copy is removed and the target stays as it was.
  ~FileReplacement();

  // Puts the copy in the target's place; raises when it cannot.
  void commit();

  // Copies and commits at once; false (and the target untouched) on any failure.
  static bool copy(const std::string& pSource, const std::string& pTarget, mode_t pClearedBits = 0);

 private:
  std::unique_ptr<os::ReplacingFile> copy_;
};

}  // namespace vix::starter
