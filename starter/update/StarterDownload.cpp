/*
 * Reads the stored file back and gives its SHA-256 hex digest, or an empty string when hashing
 * yields no value or raises either error type.
 */
#include "starter/update/StarterDownload.h"

#include "platform/runtime/Error.h"
#include "platform/updatesign/UpdateSign.h"
#include "platform/winpath/WinPath.h"

namespace vix::starter {

std::string StarterDownload::storedDigest(const Text& pLocalFile) {
  try {
    return updatesign::fileSha256Hex(winpath::toNative(pLocalFile)).value_or(std::string());
  } catch (const VixError&) {
    return {};
  } catch (const updatesign::SignError&) {
    return {};
  }
}

}  // namespace vix::starter
