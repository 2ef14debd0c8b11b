#include "winui/services/cls_APIFile.h"

#include "platform/os/FileStatus.h"
#include "platform/os/PathFacts.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "winui/services/GioTrash.h"

namespace vix {

namespace {

bool isAddress(const Text& name) {
  const size_t colon = name.find(u"://");
  if (colon == Text::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter && !(i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
      return false;
  }
  return true;
}

bool isRelative(const Text& name) {
  const bool drive = name.size() >= 2 && name[1] == u':';
  return !drive && !name.empty() && name[0] != u'\\' && name[0] != u'/';
}

}  // namespace

cls_APIFile& cls_API::FILE() {
  static cls_APIFile part;
  return part;
}

int32_t cls_APIFile::EXECUTEWAIT(const Text& Exec, int32_t WindowStyle) {
  (void)WindowStyle;
  return waitForExit(startCommandLine(Exec));
}

void cls_APIFile::Execute(int32_t pHandle, const Text& pFilemame, const Text& pPath, const Text& pArgs) {
  (void)pHandle;
  if (pFilemame.empty()) return;
  try {
    // The folder itself, also when a native folder carries the backslash PATHNORM adds.
    const std::string folder =
        pPath.empty() ? std::string() : winpath::toNative(winpath::joinPath(pPath, u"."));
    const std::string opener = findOnSearchPath("xdg-open");
    if (isAddress(pFilemame)) {
      if (!opener.empty()) releaseChild(startProgram(opener, {pFilemame}, folder));
      return;
    }
    const Text name =
        !pPath.empty() && isRelative(pFilemame) ? winpath::joinPath(pPath, pFilemame) : pFilemame;
    const std::string native = winpath::toNative(name);
    if (!os::existsThroughLinks(native)) return;
    if (os::isExecutableFile(native)) {
      try {
        releaseChild(startProgram(native, splitArguments(pArgs), folder));
        return;
      } catch (const VixError& e) {
        // A document that merely carries the execute bit (as every file of a FAT stick
        // does) is no program: it is opened like any other.
        if (e.number() != err::kPermissionDenied) return;
      }
    }
    if (!opener.empty()) releaseChild(startProgram(opener, {fromUtf8(native)}, folder));
  } catch (const VixError&) {
    // The shell's answer is not examined: what cannot be opened opens nothing.
  }
}

bool cls_APIFile::RECYCLE(const Text& pFilename) {
  if (pFilename.empty() || pFilename.find_first_of(u"*?") != Text::npos) return false;
  std::string native;
  try {
    native = winpath::toNative(pFilename);
  } catch (const VixError&) {
    return false;
  }
  if (!os::exists(native)) return false;
  return moveToGioTrash(native);
}

}  // namespace vix
