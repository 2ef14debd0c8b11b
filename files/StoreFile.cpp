// A save goes to a fresh name beside the target, and only a save that wrote everything and
// closed cleanly is renamed over the target, so a failed save keeps the previous good file.
// The file object itself writes the fresh name through its own replacing write.
#include "files/StoreFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "corelib/mdl_StoreFile.h"
#include "files/cls_File.h"
#include "platform/os/SafeFile.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

constexpr int32_t kModeWrite = 2;

class StoreFile final : public tmp_StoreFile {
 public:
  StoreFile(const Text& pFile, int32_t pOpenMode, const Text& pPassword) {
    if (pOpenMode != kModeWrite) {
      file_.OPENURL(pFile, pOpenMode, pPassword, true);
      return;
    }
    target_ = winpath::toNative(pFile);
    hReserveTemporary();
    try {
      file_.OPENURL(winpath::toWindows(temporary_), kModeWrite, pPassword, true);
    } catch (...) {
      ::unlink(temporary_.c_str());
      throw;
    }
  }

  ~StoreFile() override {
    if (temporary_.empty()) return;
    try {
      file_.CLOSEURL();
    } catch (...) {
      // What was written is dropped with the temporary file below.
    }
    ::unlink(temporary_.c_str());
  }

  tmp_FileIO& FILEIO() override { return file_; }

  void CLOSEURL() override {
    file_.CLOSEURL();
    if (temporary_.empty()) return;
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
      ::chmod(temporary_.c_str(), old.st_mode & 07777);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) winpath::raiseFileError(errno, target_);
    temporary_.clear();
  }

 private:
  void hReserveTemporary() {
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = target_ + ".~" + std::to_string(random() % 1000000) + ".tmp";
      // Made with the usual permissions, so a new target gets them too.
      winpath::UniqueFd fd = winpath::createExclusive(name, 0666);
      if (fd) {
        temporary_ = name;
        return;
      }
    }
    winpath::raiseFileError(EEXIST, target_);
  }

  cls_File file_;
  std::string target_;
  std::string temporary_;
};

std::unique_ptr<tmp_StoreFile> openFileObject(const Text& pFile, int32_t pOpenMode, const Text& pPassword) {
  return std::make_unique<StoreFile>(pFile, pOpenMode, pPassword);
}

[[maybe_unused]] const bool gInstalled = (registerStoreFiles(), true);

}  // namespace

void registerStoreFiles() {
  setStoreFileOpener(&openFileObject);
}

}  // namespace vix
