#include "files/mdl_DataFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>
#include <string>

#include "corelib/int_Data.h"
#include "files/cls_File.h"
#include "platform/winpath/SafeFile.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

// An empty file of a new name in the target's folder, made exclusively.
std::string hReserveBeside(const std::string& pTarget) {
  const size_t slash = pTarget.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : pTarget.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? pTarget : pTarget.substr(slash + 1);
  std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08llx.save~",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    const std::string name = folder + "." + base + suffix;
    if (winpath::createExclusive(name)) return name;
  }
  winpath::raiseFileError(EEXIST, pTarget);
}

// The saved file keeps the mode of the one it replaces; a new one gets the usual mode.
void hTakeMode(const std::string& pTarget, const std::string& pTemporary) {
  struct stat old;
  mode_t mode;
  if (::stat(pTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::chmod(pTemporary.c_str(), mode) != 0) winpath::raiseFileError(errno, pTemporary);
}

}  // namespace

bool storeToFile(tmp_Data& pObject, const Text& pFile, const Text& pPW) {
  std::string temporary;
  try {
    const std::string target = winpath::toNative(pFile);
    temporary = hReserveBeside(target);
    {
      cls_File file;
      file.OPENURL(winpath::toWindows(temporary), 2, pPW, true);
      pObject.Data().STORE(file);
      file.CLOSEURL();
    }
    hTakeMode(target, temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0) winpath::raiseFileError(errno, target);
    return true;
  } catch (const std::exception&) {
    // A file object released on the way out has closed into the temporary, never the target.
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return false;
  }
}

bool readFromFile(tmp_Data& pObject, const Text& pFile, const Text& pPW) {
  try {
    cls_File file;
    file.OPENURL(pFile, 1, pPW, true);
    pObject.Data().READ(file);
    file.CLOSEURL();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vix
