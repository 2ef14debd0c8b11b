// The names of the temporaries a write keeps beside its target until the rename, and the sweep
// that clears those a killed writer left. Every such name is hidden, says it is the suite's copy
// and fits the 255-byte limit whatever the target is called; its writer holds it locked (flock)
// until the rename, so a file of that form that nobody holds locked belongs to a writer that is
// gone, whatever process has its number by now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vix::os {

// The longest name of one folder entry the file systems allow.
inline constexpr size_t kNameMax = 255;

// ".<target name>.~vixcopy-<16 lower-case hex digits>.tmp~", the target's name cut (at a
// character's start) so that the whole fits kNameMax; an empty target name gives
// ".~vixcopy-<digits>.tmp~".
std::string temporaryBesideName(std::string_view pTargetName, uint64_t pNumber);
// The same name in the target's folder (native path).
std::string temporaryBeside(const std::string& pTarget, uint64_t pNumber);
// True only for a name of exactly that form.
bool isTemporaryBeside(std::string_view pName);

// Removes from a folder (native) every plain file of that form that no writer holds locked;
// the number removed. Links are never followed, an unreadable folder is left as it is.
size_t sweepTemporaries(const std::string& pFolder);
// The same, once for each folder in the life of the process: a writer calls it before its
// first temporary in a folder.
void sweepTemporariesOnce(const std::string& pFolder);

}  // namespace vix::os
