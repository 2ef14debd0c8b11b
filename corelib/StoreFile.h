// The file through which lists and databases save and load themselves: opened by the file
// module, which lies above this library and hands in its opener when it is linked.
#pragma once

#include <cstdint>
#include <memory>

#include "corelib/tmp_Data.h"
#include "corelib/tmp_FileIO.h"
#include "platform/runtime/Text.h"

namespace vix {

// One opened file. For writing, the content reaches the file's name only at closeUrl, after
// everything was written; destroyed without closeUrl it leaves the previous file as it was.
class StoreFileHandle {
 public:
  virtual ~StoreFileHandle() = default;
  virtual tmp_FileIO& fileIo() = 0;
  virtual void closeUrl() = 0;
};

// Opens a file name or address in the file object's open mode 1 (reading) or 2 (writing) with
// a password for the value lines; failures raise.
using StoreFileOpener = std::unique_ptr<StoreFileHandle> (*)(const Text& pFile, int32_t pOpenMode,
                                                             const Text& pPassword);

// Set by the file module (registerStoreFiles in files/StoreFile.h). Without one, opening
// raises error 429, so SAVE and LOAD report false rather than pretend to work.
void setStoreFileOpener(StoreFileOpener pOpener);
std::unique_ptr<StoreFileHandle> openStoreFile(const Text& pFile, int32_t pOpenMode, const Text& pPassword);

// SAVE and LOAD of a storable object: the object stores itself through its data delegate into
// a file opened for writing, or reads itself from one opened for reading. Every failure gives
// false; a failed save keeps the previous file.
bool hSaveStorable(tmp_Data& pObject, const Text& pFile, const Text& pPW);
bool hLoadStorable(tmp_Data& pObject, const Text& pFile, const Text& pPW);

}  // namespace vix
