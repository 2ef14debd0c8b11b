#include "files/mdl_FileTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "files/FileAttributes.h"
#include "files/FileLocalTime.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Variant.h"
#include "platform/os/SafeFile.h"
#include "platform/winpath/WinPath.h"

namespace vix::mdl_FileTool {

namespace detail {

namespace {

// The handle of a file opened for reading (0) or writing (1); no handle for a folder, for any
// other mode, or when opening fails.
os::UniqueFd hOpenFile(const std::string& nativePath, int mode) {
  if (mode != 0 && mode != 1) return {};
  const int flags = (mode == 1 ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  os::UniqueFd fd;
  do {
    fd.reset(::open(nativePath.c_str(), flags));
  } while (!fd && errno == EINTR);
  struct stat st;
  if (fd && (fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))) fd.reset();
  return fd;
}

std::optional<int64_t> creationAttribute(int fd) {
  char buf[32];
  const ssize_t n = fgetxattr(fd, kCreationAttribute, buf, sizeof buf);
  if (n <= 0) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(buf, buf + n, value);
  if (ec != std::errc() || end != buf + n) return std::nullopt;
  return value;
}

std::optional<int64_t> birthTime(int fd) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    return sx.stx_btime.tv_sec;
  }
  return std::nullopt;
}

}  // namespace

Stamps hGetFileTimes(const std::string& nativePath) {
  Stamps stamps;
  const os::UniqueFd fd = hOpenFile(nativePath, 0);
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0) return stamps;
  stamps.read = true;
  std::optional<int64_t> creation = creationAttribute(fd.get());
  if (!creation) creation = birthTime(fd.get());
  stamps.creationKept = creation.has_value();
  stamps.creation = localDateFromUtc(creation.value_or(st.st_mtim.tv_sec));
  stamps.access = localDateFromUtc(st.st_atim.tv_sec);
  stamps.modification = localDateFromUtc(st.st_mtim.tv_sec);
  return stamps;
}

void hSetFileTimes(const std::string& nativePath, const Stamps& stamps, bool pSetCreation) {
  const std::optional<mode_t> remembered = fileattr::mode(nativePath);
  if (!remembered) os::raiseFileError(errno, nativePath);
  fileattr::set(nativePath, 0);
  if (const os::UniqueFd fd = hOpenFile(nativePath, 1)) {
    const struct timespec times[2] = {{static_cast<time_t>(utcFromLocalDate(stamps.access)), 0},
                                      {static_cast<time_t>(utcFromLocalDate(stamps.modification)), 0}};
    futimens(fd.get(), times);
    if (pSetCreation || !stamps.creationKept) {
      const std::string value = std::to_string(utcFromLocalDate(stamps.creation));
      fsetxattr(fd.get(), kCreationAttribute, value.data(), value.size(), 0);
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
