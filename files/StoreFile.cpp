// A save goes to a fresh name beside the target, and only a save that wrote everything and
// closed cleanly is renamed over the target, so a failed save keeps the previous good file.
// The file object itself writes the fresh name through its own replacing write.
#include "files/StoreFile.h"

#include <optional>

#include "corelib/StoreFile.h"
#include "files/cls_File.h"
#include "platform/os/SafeFile.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

constexpr int32_t kModeWrite = 2;

class StoreFile final : public StoreFileHandle {
 public:
  StoreFile(const Text& pFile, int32_t pOpenMode, const Text& pPassword) {
    if (pOpenMode != kModeWrite) {
      file_.OPENURL(pFile, pOpenMode, pPassword, true);
      return;
    }
    os::ReplaceOptions options;
    options.newFileMode = 0666;  // the usual permissions, so a new target gets them too
    options.sync = os::ReplaceOptions::Sync::none;
    temporary_.emplace(winpath::toNative(pFile), std::move(options));
    // The file object opens the fresh name itself.
    temporary_->closeFile();
    file_.OPENURL(winpath::toWindows(temporary_->temporaryPath()), kModeWrite, pPassword, true);
  }

  ~StoreFile() override {
    if (!temporary_) return;
    try {
      file_.CLOSEURL();
    } catch (...) {
      // A destructor throws nothing; what was written is dropped with the temporary file.
    }
  }

  tmp_FileIO& fileIo() override { return file_; }

  void closeUrl() override {
    file_.CLOSEURL();
    if (!temporary_) return;
    temporary_->commit();
    temporary_.reset();
  }

 private:
  // Declared first, so that it goes after the file object has let the fresh name go.
  std::optional<os::ReplacingFile> temporary_;
  cls_File file_;
};

std::unique_ptr<StoreFileHandle> openFileObject(const Text& pFile, int32_t pOpenMode, const Text& pPassword) {
  return std::make_unique<StoreFile>(pFile, pOpenMode, pPassword);
}

[[maybe_unused]] const bool gInstalled = (registerStoreFiles(), true);

}  // namespace

void registerStoreFiles() {
  setStoreFileOpener(&openFileObject);
}

}  // namespace vix
