// Finds a file that has just been moved to a freedesktop trash and tells whether its info file
// would bring it back: GIO reports success even when it could not write that file whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/PathFacts.h"

namespace vix {

struct TrashedFile {
  std::string file;    // the entry in the trash's "files" folder
  std::string info;    // its info file in the trash's "info" folder
  std::string topdir;  // the mount a mount's own trash belongs to; empty for the home trash
};

// Where what `pOriginal` named (`pIdentity`, taken before the move) lies now: in the home trash
// "pDataHome/Trash" (none when pDataHome is empty) or in the trash of the mount that holds
// `pOriginal`'s folder. Found by its identity, whatever name the trash gave it.
std::optional<TrashedFile> findTrashedFile(const std::string& pOriginal, const os::FileIdentity& pIdentity,
                                           const std::string& pDataHome);

// The info file's bytes hold the group "[Trash Info]" with a deletion date and a path that,
// percent-decoded and taken relative to `pTopdir` unless absolute, names `pOriginal`.
bool trashInfoRestores(std::string_view pBytes, const std::string& pOriginal, const std::string& pTopdir);

}  // namespace vix
