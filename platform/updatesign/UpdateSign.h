// Signed update answers: the SHA-256 digests of the files an answer lists, the Ed25519
// signature over the answer, the installation's trusted keys and the publisher's signing key,
// all through OpenSSL 3's EVP interface (no cryptography of our own).
//
// What is signed. The answer is read as bytes, split into lines at CR LF as the update check
// reads it. Exactly one line is the signature line: a line that holds "=" and whose text
// before the first "=", without leading and trailing blanks (character 32), is "SIGNATURE" in
// any letter case. The signed bytes are the answer exactly as received with that one line's
// bytes and the CR LF that ends it taken out (when the signature line is the last line and has
// no CR LF, only the line's bytes). Nothing else is normalised: every other byte, blanks, comment
// lines, empty lines and a missing final CR LF included, is signed as it stands. The Ed25519
// signature (pure Ed25519, no pre-hash, no context) is made over those bytes.
//
// Line formats (every part ASCII):
// - the signature line's value (after "=", blanks trimmed): "ed25519:" KEYID ":" BASE64, the
//   BASE64 being the 64 signature bytes;
// - an expiry line "EXPIRES = yyyy-mm-dd HH:MM:SS", a time of day in UTC; the answer counts
//   only while the present time is earlier than it; exactly one such line;
// - a trusted key ("UpdateKeys" line, and the publisher's output): KEYID, one or more blanks or
//   TABs, BASE64 of the 32 raw Ed25519 public key bytes; blanks around the line do not matter;
// - KEYID: one or more ASCII letters, digits, "-" and "_";
// - BASE64: the standard alphabet with "=" padding, in its one canonical form (44 characters
//   for a key, 88 for a signature); nothing else is accepted.
//
// A refusal always comes with a reason in plain English, for standard error and for the
// publisher's messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vix::updatesign {

inline constexpr size_t kPublicKeySize = 32;
inline constexpr size_t kSignatureSize = 64;
inline constexpr size_t kDigestHexSize = 64;

// A failure of the library itself or a publisher's input that cannot be used (a key file of
// the wrong kind, an answer that already has a signature line); what() says which.
class SignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SHA-256 over bytes that arrive in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&& pOther) noexcept;
  Sha256& operator=(Sha256&& pOther) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* pData, size_t pSize);
  void update(std::string_view pBytes) { update(pBytes.data(), pBytes.size()); }
  // The digest as 64 lower-case hex digits; the object then starts again from nothing.
  std::string hexDigest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::string sha256Hex(std::string_view pBytes);
// The digest of a whole file read in large pieces; nothing when it cannot be read.
std::optional<std::string> fileSha256Hex(const std::string& pNativePath);

// Standard base64 with padding; decoding accepts only the canonical form.
std::string base64Encode(std::string_view pBytes);
std::optional<std::string> base64Decode(std::string_view pText);

bool validKeyId(std::string_view pId);

struct TrustedKey {
  std::string id;
  std::string publicKey;  // kPublicKeySize raw bytes
};

// One "KEYID BASE64" line; nothing (and the reason in pcWhyNot) when it is not one.
std::optional<TrustedKey> parseKeyLine(std::string_view pLine, std::string* pcWhyNot = nullptr);
// The line for pKey: id, one blank, base64 of the raw public key.
std::string keyLine(const TrustedKey& pKey);

struct Signature {
  std::string keyId;
  std::string bytes;  // kSignatureSize raw bytes
};
// The value of a signature line, "ed25519:KEYID:BASE64".
std::optional<Signature> parseSignatureValue(std::string_view pValue, std::string* pcWhyNot = nullptr);

// "yyyy-mm-dd HH:MM:SS" in UTC as seconds since 1970-01-01 00:00:00 UTC; nothing when the text is
// not exactly that form or names no real time.
std::optional<int64_t> parseUtcStamp(std::string_view pText);
std::string formatUtcStamp(int64_t pSeconds);
int64_t nowSeconds();

// The answer taken apart around its signature line.
struct SignedAnswer {
  std::string signedBytes;
  std::string signatureValue;  // trimmed, as after the "="
};
// Nothing (and the reason) when the answer has no signature line or more than one.
std::optional<SignedAnswer> splitSignature(std::string_view pAnswer, std::string* pcWhyNot = nullptr);
// The value of the answer's one EXPIRES line; nothing (and the reason) when there is none or
// more than one.
std::optional<std::string> expiresValue(std::string_view pAnswer, std::string* pcWhyNot = nullptr);

struct Verdict {
  bool accepted = false;
  std::string reason;   // why not, when refused
  std::string keyId;    // the key that signed it, when accepted
  int64_t expires = 0;  // seconds since 1970, when accepted
};
// Whether pAnswer is signed by one of pKeys and not expired at pNow (seconds since 1970).
Verdict verify(std::string_view pAnswer, const std::vector<TrustedKey>& pKeys, int64_t pNow);
Verdict verify(std::string_view pAnswer, const std::vector<TrustedKey>& pKeys);

// The publisher's Ed25519 private key.
class PrivateKey {
 public:
  PrivateKey(PrivateKey&& pOther) noexcept;
  PrivateKey& operator=(PrivateKey&& pOther) noexcept;
  PrivateKey(const PrivateKey&) = delete;
  PrivateKey& operator=(const PrivateKey&) = delete;
  ~PrivateKey();

  // A new random key.
  static PrivateKey generate();
  // A PKCS#8 PEM private key; SignError when the text is no PEM key, is encrypted, or holds
  // a key of another kind than Ed25519.
  static PrivateKey fromPem(std::string_view pPem);

  // PKCS#8 PEM ("-----BEGIN PRIVATE KEY-----"), unencrypted.
  std::string pem() const;
  // The kPublicKeySize raw public key bytes.
  std::string publicKey() const;
  // The kSignatureSize signature bytes over pBytes.
  std::string sign(std::string_view pBytes) const;

 private:
  struct Handle;
  explicit PrivateKey(std::unique_ptr<Handle> pHandle);
  std::unique_ptr<Handle> handle_;
};

// The signature line's value for pSignedBytes: "ed25519:KEYID:BASE64".
std::string signatureValue(std::string_view pSignedBytes, const PrivateKey& pKey, std::string_view pKeyId);
// pAnswer with the line "SIGNATURE = ed25519:KEYID:BASE64" and CR LF added at its end (a CR LF
// first when pAnswer does not end with one, so that its last line stays a line of its own).
// SignError when pAnswer already has a signature line or pKeyId is no valid key id.
std::string signAnswer(std::string_view pAnswer, const PrivateKey& pKey, std::string_view pKeyId);

}  // namespace vix::updatesign
