#include "files/mdl_FileTool.h"

#include <cerrno>
#include <charconv>
#include <optional>

#include "files/FileAttributes.h"
#include "files/FileLocalTime.h"
#include "platform/os/File.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/FileTimes.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Variant.h"
#include "platform/winpath/WinPath.h"

namespace vix::mdl_FileTool {

namespace detail {

namespace {

// The handle of a file opened for reading (0) or writing (1); no handle for a folder, for any
// other mode, or when opening fails.
os::UniqueFd hOpenFile(const std::string& nativePath, int mode) {
  if (mode != 0 && mode != 1) return {};
  os::UniqueFd fd =
      os::openWithoutWaiting(nativePath, mode == 1 ? os::FileAccess::write : os::FileAccess::read);
  if (fd) {
    const std::optional<os::PathStatus> st = os::openFileStatus(fd.get());
    if (!st || st->folder) fd.reset();
  }
  return fd;
}

std::optional<int64_t> creationAttribute(int fd) {
  const std::optional<std::string> text = os::attributeOf(fd, kCreationAttribute, 32);
  if (!text) return std::nullopt;
  const char* const last = text->data() + text->size();
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  // Anyone who may write the file may write the attribute: a time outside the years 100 to
  // 9999, which no date value holds, is no creation time.
  constexpr int64_t kFirstSecond = -59011459200;  // 0100-01-01 00:00:00
  constexpr int64_t kLastSecond = 253402300799;   // 9999-12-31 23:59:59
  if (value < kFirstSecond || value > kLastSecond) return std::nullopt;
  return value;
}

}  // namespace

Stamps hGetFileTimes(const std::string& nativePath) {
  Stamps stamps;
  const os::UniqueFd fd = hOpenFile(nativePath, 0);
  if (!fd) return stamps;
  const std::optional<os::PathStatus> st = os::openFileStatus(fd.get());
  if (!st) return stamps;
  stamps.read = true;
  std::optional<int64_t> creation = creationAttribute(fd.get());
  if (!creation) creation = os::birthSeconds(fd.get());
  stamps.creationKept = creation.has_value();
  stamps.creation = localDateFromUtc(creation.value_or(st->modifiedSeconds));
  stamps.access = localDateFromUtc(st->accessSeconds);
  stamps.modification = localDateFromUtc(st->modifiedSeconds);
  return stamps;
}

void hSetFileTimes(const std::string& nativePath, const Stamps& stamps, bool pSetCreation) {
  const std::optional<uint32_t> remembered = fileattr::mode(nativePath);
  if (!remembered) os::raiseFileError(errno, nativePath);
  fileattr::set(nativePath, 0);
  if (const os::UniqueFd fd = hOpenFile(nativePath, 1)) {
    os::setTimes(fd.get(), utcFromLocalDate(stamps.access), utcFromLocalDate(stamps.modification));
    if (pSetCreation || !stamps.creationKept) {
      os::setAttribute(fd.get(), kCreationAttribute, std::to_string(utcFromLocalDate(stamps.creation)));
    }
  }
  fileattr::restoreMode(nativePath, *remembered);
}

}  // namespace detail

double FILEDATE(const Text& pFile, int32_t pKind) {
  if (pKind < kModified || pKind > kAccessed) return 0;
  std::string native;
  try {
    native = winpath::toNative(pFile);
  } catch (const VixError&) {
    return 0;
  }
  const detail::Stamps stamps = detail::hGetFileTimes(native);
  return pKind == kModified ? stamps.modification : pKind == kCreated ? stamps.creation : stamps.access;
}

void FILEDATESET(const Text& pFile, int32_t pKind, double pDate) {
  // A value outside the date range is no date: the runtime's overflow error, before anything.
  pDate = Variant(pDate).toDate().serial;
  const std::string native = winpath::toNative(pFile);
  detail::Stamps stamps = detail::hGetFileTimes(native);
  if (!stamps.read) {
    // Nothing to keep the other stamps from: the file stays as it is, and only a missing one
    // is reported.
    if (!fileattr::mode(native)) os::raiseFileError(errno, native);
    return;
  }
  if (pKind == kCreated || pKind == kAllStamps) stamps.creation = pDate;
  if (pKind == kAccessed || pKind == kAllStamps) stamps.access = pDate;
  if (pKind == kModified || pKind == kAllStamps) stamps.modification = pDate;
  detail::hSetFileTimes(native, stamps, pKind == kCreated || pKind == kAllStamps);
}

}  // namespace vix::mdl_FileTool
