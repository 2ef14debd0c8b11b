#include "platform/os/TemporaryBeside.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "platform/os/TreeCopy.h"

namespace vix::os {

namespace {

constexpr std::string_view kMarker = ".~vixcopy-";
constexpr std::string_view kEnd = ".tmp~";
constexpr size_t kDigits = 16;
// What the name holds besides the target's: the leading dot, the marker, the digits, the end.
constexpr size_t kFixed = 1 + kMarker.size() + kDigits + kEnd.size();

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string temporaryBesideName(std::string_view pTargetName, uint64_t pNumber) {
  char digits[kDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(pNumber));
  std::string name(kMarker);
  name += digits;
  name += kEnd;
  if (pTargetName.empty()) return name;
  // The target's name is only there for the reader; the digits make the name unique. A cut
  // never splits a character of a UTF-8 name.
  size_t keep = std::min(pTargetName.size(), kNameMax - kFixed);
  if (keep < pTargetName.size()) {
    for (size_t back = 0; back < 3 && keep > 0 && isContinuationByte(pTargetName[keep]); ++back) --keep;
  }
  return "." + std::string(pTargetName.substr(0, keep)) + name;
}

std::string temporaryBeside(const std::string& pTarget, uint64_t pNumber) {
  const size_t slash = pTarget.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return pTarget.substr(0, start) + temporaryBesideName(std::string_view(pTarget).substr(start), pNumber);
}

bool isTemporaryBeside(std::string_view pName) {
  const size_t tail = kMarker.size() + kDigits + kEnd.size();
  if (pName.size() < tail || pName.size() > kNameMax) return false;
  const std::string_view end = pName.substr(pName.size() - tail);
  if (end.substr(0, kMarker.size()) != kMarker || end.substr(end.size() - kEnd.size()) != kEnd) return false;
  for (char c : end.substr(kMarker.size(), kDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // The bare form, or a hidden name with the target's name before the marker.
  return pName.size() == tail || (pName.size() > tail + 1 && pName.front() == '.');
}

size_t sweepTemporaries(const std::string& pFolder) {
  DIR* folder = ::opendir(pFolder.c_str());
  if (!folder) return 0;
  const std::string prefix = pFolder.empty() || pFolder.back() == '/' ? pFolder : pFolder + "/";
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (isTemporaryBeside(entry->d_name)) found.emplace_back(prefix + entry->d_name);
  }
  ::closedir(folder);
  size_t removed = 0;
  for (const std::string& path : found) {
    if (removeUnlockedFile(path)) ++removed;
  }
  return removed;
}

void sweepTemporariesOnce(const std::string& pFolder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    const std::lock_guard lock(mutex);
    if (!swept.insert(pFolder).second) return;
  }
  sweepTemporaries(pFolder);
}

}  // namespace vix::os
