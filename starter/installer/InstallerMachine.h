// The installer window's machine services as the program has them: removable volumes and drive
// types from the mount table and sysfs, programs started from argument vectors without a shell,
// and the process ended at once with its exit code.
//
// Decisions of this implementation:
// - The drive type of a root is that of the nearest existing folder on its way up, so a target
//   that does not exist yet is judged by the volume it will be made on.
// - Pseudo file systems (proc, sysfs, cgroups and the like) are never offered as volumes.
#pragma once

#include "starter/installer/InstallerSystem.h"

namespace vix::starter {

class InstallerMachine : public InstallerSystem {
 public:
  std::vector<Text> removables() override;
  Text drive(const Text& pRoot) override;
  int32_t driveType(const Text& pRoot) override;
  bool start(const std::vector<Text>& pArguments, const Text& pFolder) override;
  [[noreturn]] void endProcess(int pExitCode) override;
};

}  // namespace vix::starter
