#include "vixpublish/SigningKey.h"

#include <cerrno>
#include <cstring>

#include "platform/os/FileRead.h"
#include "platform/os/FileTools.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "vixpublish/PublishError.h"

namespace vix::publish {

namespace {

constexpr std::string_view kIdPrefix = "vixpublish key id: ";
// A key file is a few hundred bytes; anything much larger is no key file.
constexpr size_t kMostKeyFileBytes = 64 * 1024;

}  // namespace

std::string defaultKeyId(const std::string& pPublicKey) {
  return "key-" + updatesign::sha256Hex(pPublicKey).substr(0, 8);
}

std::string makeKeyFile(const std::string& pFile, const std::optional<std::string>& pId) {
  if (pId && !updatesign::validKeyId(*pId)) {
    throw PublishError("the key id \"" + *pId + "\" may hold only letters, digits, \"-\" and \"_\"");
  }
  updatesign::PrivateKey key = updatesign::PrivateKey::generate();
  const std::string id = pId ? *pId : defaultKeyId(key.publicKey());
  const std::string text = std::string(kIdPrefix) + id + "\n" + key.pem();
  os::UniqueFd fd;
  try {
    fd = os::createExclusive(pFile, 0600);
  } catch (const VixError& e) {
    throw PublishError(pFile + ": the key file cannot be made: " + e.description());
  }
  if (!fd) throw PublishError(pFile + " exists already; a key file is never overwritten");
  try {
    os::writeAll(fd.get(), text, pFile);
  } catch (const VixError& e) {
    fd.reset();
    os::removeFile(pFile);
    throw PublishError(pFile + ": the key file cannot be written: " + e.description());
  }
  return updatesign::keyLine({id, key.publicKey()});
}

SigningKey readKeyFile(const std::string& pFile) {
  const os::WholeFile file = os::readRegularFile(pFile, kMostKeyFileBytes);
  switch (file.outcome) {
    case os::WholeFile::Outcome::read:
      break;
    case os::WholeFile::Outcome::notRegular:
      throw PublishError(pFile + ": no key file, not a plain file");
    case os::WholeFile::Outcome::tooLarge:
      throw PublishError(pFile + ": no key file, far too large for one");
    default:
      throw PublishError(pFile + ": the key file cannot be read: " + std::strerror(file.error));
  }
  const std::string& text = file.bytes;
  std::optional<std::string> id;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.rfind("-----BEGIN", 0) == 0) break;
    if (line.rfind(kIdPrefix, 0) == 0) id = std::string(line.substr(kIdPrefix.size()));
    start = end + 1;
  }
  try {
    updatesign::PrivateKey key = updatesign::PrivateKey::fromPem(text);
    if (id && !updatesign::validKeyId(*id)) {
      throw PublishError(pFile + ": the key id \"" + *id +
                         "\" may hold only letters, digits, \"-\" and \"_\"");
    }
    std::string keyId = id ? *id : defaultKeyId(key.publicKey());
    return SigningKey{std::move(keyId), std::move(key)};
  } catch (const updatesign::SignError& e) {
    throw PublishError(pFile + ": no signing key: " + e.what());
  }
}

}  // namespace vix::publish
