// The members of the file tools that read modification times and versions and compare
// files by them.
#include <cerrno>

#include "files/FileLocalTime.h"
#include "files/PeVersion.h"
#include "files/cls_FileTool.h"
#include "files/cls_TimeTDC.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Variant.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

// Message text of the library errors raised when DATETIME or DATETDC finds no file.
std::string missing(const Text& name) {
  std::string text = "File '";
  text += toUtf8(name);
  text += "' does not exist";
  return text;
}

// The modification time of an existing file, in local time to the second.
double modificationTime(const Text& pFilename) {
  // A failed status query raises the platform's file error built from errno and the native path.
  // The UTC seconds are then turned into a local date serial.
  const std::string native = winpath::toNative(pFilename);
  const std::optional<os::PathStatus> st = os::pathStatus(native);
  if (!st) os::raiseFileError(errno, native);
  return localDateFromUtc(st->modifiedSeconds);
}

pe::VersionFields versionFields(const Text& pFilename) {
  try {
    return pe::fileVersion(winpath::toNative(pFilename));
  } catch (const VixError& e) {
    // Only the overflow error reaches the caller; any other error gives default fields, which
    // NEWER compares like any others.
    if (e.number() == err::kOverflow) throw;
    return {};  // no name that could hold a file: no version either
  }
}

// Gives -1 when the first time is earlier, 1 when later, and 0 when equal or when either is not a
// number.
int32_t compareDates(double d1, double d2) {
  return d1 < d2 ? -1 : d1 > d2 ? 1 : 0;
}

}  // namespace

double cls_FileTool::DATETIME(const Text& pFilename, bool pRaiseErrors) {
  // Existence is tested first, so a missing file raises FILE_GET_DATETIME rather than the
  // platform's file error; without pRaiseErrors it gives 0.
  if (EXISTS(pFilename)) return modificationTime(pFilename);
  if (pRaiseErrors) raiseLibrary("FILE_GET_DATETIME", missing(pFilename));
  return 0;
}

Text cls_FileTool::DATETDC(const Text& pFilename, bool pRaiseErrors) {
  if (!EXISTS(pFilename)) {
    if (pRaiseErrors) raiseLibrary("FILE_GET_TDC", missing(pFilename));
    return {};
  }
  const CivilTime t = civilFromSerial(modificationTime(pFilename));
  return TDC().CREATE().SPECIFIC(t.year, t.month, t.day, t.hour, t.minute, t.second, 0);
}

int32_t cls_FileTool::VERSION(const Text& pFilename) {
  try {
    return pe::fileVersionNumber(winpath::toNative(pFilename));
  } catch (const VixError& e) {
    if (e.number() == err::kOverflow) throw;
    // A missing file and a file without a version both give 0.
    return 0;
  }
}

int32_t cls_FileTool::NEWER(const Text& pFile1, const Text& pFile2) {
  // Versions decide first, and only equal versions fall through to the modification times, which
  // raise for a missing file.
  const int byVersion = pe::compareVersions(versionFields(pFile1), versionFields(pFile2));
  if (byVersion != 0) return byVersion;
  // The first time is read on its own so a missing pFile1 is reported before pFile2; inside one
  // call the two reads could run in either order.
  const double d1 = DATETIME(pFile1, true);
  return compareDates(d1, DATETIME(pFile2, true));
}

int32_t cls_FileTool::UPTODATE(const Text& pFile1, const Text& pFile2) {
  const double d1 = DATETIME(pFile1, true);
  return compareDates(d1, DATETIME(pFile2, true));
}

bool cls_FileTool::DIFFERENT(const Text& pFile1, const Text& pFile2) {
  // A version or time difference decides at once; only then are the whole 64-bit lengths compared.
  if (NEWER(pFile1, pFile2) != 0) return true;
  return hLength(pFile1) != hLength(pFile2);
}

bool cls_FileTool::UPDATE(const Text& pFileToInstall, const Text& pPossiblyExistingFile) {
  // A missing target always takes the install. Otherwise only a strictly later time does, so equal
  // times give false.
  if (!EXISTS(pPossiblyExistingFile)) return true;
  const double install = DATETIME(pFileToInstall, true);
  return install > DATETIME(pPossiblyExistingFile, true);
}

int32_t cls_FileTool::UPTODATEX(double TD1, const Text& pFile2) {
  TD1 = Variant(TD1).toDate().serial;
  const double d2 = DATETIME(pFile2, true);
  const CivilTime a = civilFromSerial(TD1);
  const CivilTime b = civilFromSerial(d2);
  // The fields compare the other way round: a given 10:00:05 against a file time of 10:00:03 gives
  // -1.
  const int partsA[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
  const int partsB[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
  for (size_t i = 0; i < 6; ++i) {
    if (partsA[i] > partsB[i]) return -1;
    if (partsA[i] < partsB[i]) return 1;
  }
  // Below one second the values themselves decide, in their own sense.
  return TD1 > d2 ? 1 : TD1 < d2 ? -1 : 0;
}

}  // namespace vix
