#include "corelib/StoreFile.h"

#include "corelib/int_Data.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

StoreFileOpener& openerSlot() {
  static StoreFileOpener opener = nullptr;
  return opener;
}

constexpr int32_t kModeRead = 1;
constexpr int32_t kModeWrite = 2;

}  // namespace

void setStoreFileOpener(StoreFileOpener pOpener) {
  openerSlot() = pOpener;
}

std::unique_ptr<StoreFileHandle> openStoreFile(const Text& pFile, int32_t pOpenMode, const Text& pPassword) {
  const StoreFileOpener opener = openerSlot();
  if (!opener) raise(err::kCannotCreate, "FILE", "No file object is linked into this program");
  return opener(pFile, pOpenMode, pPassword);
}

namespace {

// Opens the file, lets the object write or read itself and closes; any failure is false.
bool hThroughFile(tmp_Data& pObject, const Text& pFile, int32_t pOpenMode, const Text& pPW) {
  try {
    const auto file = openStoreFile(pFile, pOpenMode, pPW);
    if (pOpenMode == kModeWrite) {
      pObject.Data().STORE(file->fileIo());
    } else {
      pObject.Data().READ(file->fileIo());
    }
    file->closeUrl();
    return true;
  } catch (const std::exception&) {
    // Every failure, an entry's own and running out of memory included, is a failed save
    // or load.
    return false;
  }
}

}  // namespace

bool hSaveStorable(tmp_Data& pObject, const Text& pFile, const Text& pPW) {
  return hThroughFile(pObject, pFile, kModeWrite, pPW);
}

bool hLoadStorable(tmp_Data& pObject, const Text& pFile, const Text& pPW) {
  return hThroughFile(pObject, pFile, kModeRead, pPW);
}

}  // namespace vix
