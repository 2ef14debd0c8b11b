// The signed update answer as an installation checks it: any bytes as the answer, and the same
// bytes as a key line, a signature value and an expiry time. Whatever arrives, taking the
// signature line out and signing again gives an answer that verifies exactly when its one
// EXPIRES line names a later time, and every accepted key line and time reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/updatesign/UpdateSign.h"

using namespace vix::updatesign;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const PrivateKey key = PrivateKey::generate();
  static const std::vector<TrustedKey> trusted{{"fuzz", key.publicKey()}};
  static const int64_t now = *parseUtcStamp("2026-12-16 12:00:00");
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // No outcome but a verdict; an accepted one is only possible with the fuzzer's own key.
  const Verdict verdict = verify(input, trusted, now);
  if (verdict.accepted && verdict.keyId != "fuzz") __builtin_trap();

  if (const std::optional<SignedAnswer> split = splitSignature(input)) {
    if (split->signedBytes.size() >= input.size() && !input.empty()) __builtin_trap();
    const std::string again = signAnswer(split->signedBytes, key, "fuzz");
    const std::optional<SignedAnswer> resplit = splitSignature(again);
    if (!resplit) __builtin_trap();
    const std::optional<std::string> expires = expiresValue(again);
    const std::optional<int64_t> until = expires ? parseUtcStamp(*expires) : std::nullopt;
    const bool fresh = until && now < *until;
    if (verify(again, trusted, now).accepted != fresh) __builtin_trap();
  }

  if (const std::optional<TrustedKey> line = parseKeyLine(input)) {
    const std::optional<TrustedKey> back = parseKeyLine(keyLine(*line));
    if (!back || back->id != line->id || back->publicKey != line->publicKey) __builtin_trap();
  }
  if (const std::optional<Signature> signature = parseSignatureValue(input)) {
    if (!validKeyId(signature->keyId) || signature->bytes.size() != kSignatureSize) __builtin_trap();
  }
  if (const std::optional<int64_t> seconds = parseUtcStamp(input)) {
    if (formatUtcStamp(*seconds) != input) __builtin_trap();
  }
  return 0;
}
