// The publisher's signing key file: an unencrypted PKCS#8 PEM Ed25519 key, mode 0600, with its
// key id on a line of its own before the PEM block ("vixpublish key id: KEYID"), which PEM
// readers pass over. A PEM key made elsewhere (openssl genpkey) serves too; its id is then
// made from its public key, as keygen makes one without --id.
#pragma once

#include <optional>
#include <string>

#include "platform/updatesign/UpdateSign.h"

namespace vix::publish {

struct SigningKey {
  std::string id;
  updatesign::PrivateKey key;
};

// Writes a new key to pFile, which must not exist yet, and returns its "UpdateKeys" line.
// PublishError when pFile exists, cannot be written or pId is no valid key id.
std::string makeKeyFile(const std::string& pFile, const std::optional<std::string>& pId);

// PublishError when the file cannot be read, holds no unencrypted PEM key, a key of another
// kind than Ed25519, or a bad key id.
SigningKey readKeyFile(const std::string& pFile);

// "key-" and the first 8 hex digits of the public key's SHA-256.
std::string defaultKeyId(const std::string& pPublicKey);

}  // namespace vix::publish
