// What the installer window needs of the machine besides files: the mounted removable volumes,
// the volume and the drive type of a root, starting a program without waiting, and ending the
// process. The program uses InstallerMachine; tests put a recorder in its place.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::starter {

class InstallerSystem {
 public:
  virtual ~InstallerSystem() = default;
  // The folders (Windows path text ending in "\") on which removable volumes are mounted.
  virtual std::vector<Text> removables() = 0;
  // The "drive" of a root: the folder of the mount that holds it (Windows path text, no
  // trailing "\" except for "Z:\"); empty when it cannot be told.
  virtual Text drive(const Text& pRoot) = 0;
  // The Windows drive type of the volume that holds a root: 2 removable, 3 fixed, others.
  virtual int32_t driveType(const Text& pRoot) = 0;
  // Starts pArguments[0] with the other arguments in the folder pFolder (empty: the current
  // one) without waiting; false when nothing could be started.
  virtual bool start(const std::vector<Text>& pArguments, const Text& pFolder) = 0;
  // Ends the process with the exit code; the program's form never returns from it.
  virtual void endProcess(int pExitCode) = 0;
};

}  // namespace vix::starter
