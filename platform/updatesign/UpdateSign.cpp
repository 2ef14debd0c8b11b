/*
 * Signs and checks update answers: CR LF separated text lines, among them exactly one "SIGNATURE =
 * ed25519:KEYID:BASE64" line and one EXPIRES line. signAnswer signs the answer bytes, ended by a
 * CR LF, and appends the signature line. verify removes that line again with splitSignature,
 * checks the Ed25519 signature over the rest with a trusted key of the same id, then requires the
 * EXPIRES stamp to lie after now. Around this sit a streaming SHA-256, base64 helpers, key line
 * parsing, UTC stamp conversion and PrivateKey, which wraps an OpenSSL key. Library failures
 * become SignError carrying OpenSSL's queued error text.
 */
#include "platform/updatesign/UpdateSign.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace vix::updatesign {

namespace {

// Key names are compared by equalsNoCase, which upper-cases only the line's side, so these must
// stay upper-case.
constexpr std::string_view kSignatureKey = "SIGNATURE";
constexpr std::string_view kExpiresKey = "EXPIRES";
// Prefix that signatureValue writes and parseSignatureValue demands.
constexpr std::string_view kAlgorithm = "ed25519:";

// The library's last error as text, and its queue emptied so the next call starts clean.
std::string libraryError(const char* pWhat) {
  std::string text = pWhat;
  // ERR_get_error hands back the oldest queued error; the rest is dropped by the clear below.
  const unsigned long code = ERR_get_error();
  if (code != 0) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += ": ";
    text += buffer;
  }
  ERR_clear_error();
  return text;
}

[[noreturn]] void fail(const char* pWhat) {
  throw SignError(libraryError(pWhat));
}

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// Only spaces are trimmed, not tabs: " EXPIRES " gives "EXPIRES", but "EXPIRES\t" stays as it is
// and matches no key.
std::string_view trimBlanks(std::string_view pText) {
  while (!pText.empty() && pText.front() == ' ') pText.remove_prefix(1);
  while (!pText.empty() && pText.back() == ' ') pText.remove_suffix(1);
  return pText;
}

// Folds only ASCII a to z in pText, so "Signature" matches "SIGNATURE"; pUpper is compared
// unchanged.
bool equalsNoCase(std::string_view pText, std::string_view pUpper) {
  if (pText.size() != pUpper.size()) return false;
  for (size_t i = 0; i < pText.size(); ++i) {
    char c = pText[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != pUpper[i]) return false;
  }
  return true;
}

// One line of the answer: where its bytes are and whether a CR LF ends it.
struct LineSpan {
  size_t begin;
  size_t end;   // before the CR LF
  size_t next;  // after the CR LF, or end when none follows
};

// Always yields at least one span. "a\r\nb" gives {0,1,3} and {3,4,4}; text ending in CR LF adds a
// last empty span {size,size,size}, and empty text gives {0,0,0}.
std::vector<LineSpan> lines(std::string_view pText) {
  std::vector<LineSpan> spans;
  size_t start = 0;
  for (;;) {
    const size_t at = pText.find("\r\n", start);
    if (at == std::string_view::npos) {
      spans.push_back({start, pText.size(), pText.size()});
      return spans;
    }
    spans.push_back({start, at, at + 2});
    start = at + 2;
  }
}

// The value of a key line whose key is pKey, or nothing when pLine is no such line.
std::optional<std::string_view> keyValue(std::string_view pLine, std::string_view pKey) {
  // Splits at the first '=', so the value keeps any '=' of base64 padding: "SIGNATURE =
  // ed25519:k:AA==" has the value "ed25519:k:AA==".
  const size_t equals = pLine.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  if (!equalsNoCase(trimBlanks(pLine.substr(0, equals)), pKey)) return std::nullopt;
  return trimBlanks(pLine.substr(equals + 1));
}

// pcWhyNot may be null when the caller wants no reason.
void setReason(std::string* pcWhyNot, std::string pReason) {
  if (pcWhyNot) *pcWhyNot = std::move(pReason);
}

struct KeyLine {
  LineSpan span;
  std::string_view value;
};

// The one line of pAnswer whose key is pKey; nothing (and the reason) when there is none or
// more than one.
std::optional<KeyLine> onlyKeyLine(std::string_view pAnswer, std::string_view pKey, std::string* pcWhyNot) {
  // The scan goes on after a match so that a second line with the same key anywhere refuses the
  // answer.
  std::optional<KeyLine> found;
  for (const LineSpan& span : lines(pAnswer)) {
    const std::optional<std::string_view> value =
        keyValue(pAnswer.substr(span.begin, span.end - span.begin), pKey);
    if (!value) continue;
    if (found) {
      setReason(pcWhyNot, "the answer has more than one " + std::string(pKey) + " line");
      return std::nullopt;
    }
    found = KeyLine{span, *value};
  }
  if (!found) setReason(pcWhyNot, "the answer has no " + std::string(pKey) + " line");
  return found;
}

// The caller keeps pAt + pCount within the text; parseUtcStamp checks the length of 19 first.
// "2024" accumulates as 2, 20, 202, 2024.
bool digitsAt(std::string_view pText, size_t pAt, size_t pCount, int& rValue) {
  rValue = 0;
  for (size_t i = pAt; i < pAt + pCount; ++i) {
    if (pText[i] < '0' || pText[i] > '9') return false;
    rValue = rValue * 10 + (pText[i] - '0');
  }
  return true;
}

}  // namespace

// ---- SHA-256 ----

struct Sha256::Context {
  MdCtx ctx{EVP_MD_CTX_new()};
};

// Throws SignError when the context could not be allocated or set up for SHA-256.
Sha256::Sha256() : context_(std::make_unique<Context>()) {
  if (!context_->ctx || EVP_DigestInit_ex(context_->ctx.get(), EVP_sha256(), nullptr) != 1) {
    fail("SHA-256 cannot be started");
  }
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* pData, size_t pSize) {
  // An empty update makes no library call, so pData may then be null.
  if (pSize == 0) return;
  if (EVP_DigestUpdate(context_->ctx.get(), pData, pSize) != 1) fail("SHA-256 update failed");
}

// The context is started again after finishing, so the object goes on hashing a fresh stream. Each
// byte gives two digits, high nibble first: 0xa5 becomes "a5".
std::string Sha256::hexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context_->ctx.get(), digest, &size) != 1) fail("SHA-256 cannot be finished");
  if (EVP_DigestInit_ex(context_->ctx.get(), EVP_sha256(), nullptr) != 1) fail("SHA-256 cannot be started");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string sha256Hex(std::string_view pBytes) {
  Sha256 sha;
  sha.update(pBytes);
  return sha.hexDigest();
}

// The last short read sets eof and fail, yet gcount still gives its bytes; only bad(), a read
// error, refuses the file.
std::optional<std::string> fileSha256Hex(const std::string& pNativePath) {
  std::ifstream in(pNativePath, std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 sha;
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    sha.update(buffer.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return sha.hexDigest();
}

// ---- base64 ----

std::string base64Encode(std::string_view pBytes) {
  // Four digits per started group of three bytes plus one for the NUL that EVP_EncodeBlock writes:
  // 5 bytes reserve 9, then shrink to the 8 written.
  std::string text(4 * ((pBytes.size() + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                      reinterpret_cast<const unsigned char*>(pBytes.data()), static_cast<int>(pBytes.size()));
  text.resize(static_cast<size_t>(written));
  return text;
}

std::optional<std::string> base64Decode(std::string_view pText) {
  // Empty text is refused, so no key or signature ever decodes to zero bytes.
  if (pText.empty() || pText.size() % 4 != 0) return std::nullopt;
  for (const char c : pText) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '+' || c == '/' || c == '=';
    if (!alphabet) return std::nullopt;
  }
  // Three bytes per four digits, padding included; the padding is cut off below.
  std::string bytes(pText.size() / 4 * 3, '\0');
  const int written =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(pText.data()), static_cast<int>(pText.size()));
  if (written < 0) {
    ERR_clear_error();
    return std::nullopt;
  }
  // The block decoder counts the padding as zero bytes; the padding says how many to drop.
  size_t padding = 0;
  // "AAE=" decodes to 3 bytes with one '=', so 2 are kept; "AA==" keeps 1.
  if (pText.back() == '=') ++padding;
  if (pText.size() >= 2 && pText[pText.size() - 2] == '=') ++padding;
  bytes.resize(static_cast<size_t>(written) - padding);
  // Only the canonical text (no "=" inside, no stray bits in the last digit) is one key.
  if (base64Encode(bytes) != pText) return std::nullopt;
  return bytes;
}

// ---- lines ----

bool validKeyId(std::string_view pId) {
  if (pId.empty()) return false;
  for (const char c : pId) {
    const bool allowed =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// Spaces and tabs separate exactly two fields, id then base64; leading and trailing blanks are
// allowed.
std::optional<TrustedKey> parseKeyLine(std::string_view pLine, std::string* pcWhyNot) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t at = 0;
  while (at < pLine.size() && blank(pLine[at])) ++at;
  const size_t idBegin = at;
  while (at < pLine.size() && !blank(pLine[at])) ++at;
  const std::string_view id = pLine.substr(idBegin, at - idBegin);
  while (at < pLine.size() && blank(pLine[at])) ++at;
  const size_t keyBegin = at;
  while (at < pLine.size() && !blank(pLine[at])) ++at;
  const std::string_view encoded = pLine.substr(keyBegin, at - keyBegin);
  while (at < pLine.size() && blank(pLine[at])) ++at;

  // at short of the end means a third field follows.
  if (id.empty() || encoded.empty() || at != pLine.size()) {
    setReason(pcWhyNot, "a key line is \"KEYID BASE64\"");
    return std::nullopt;
  }
  if (!validKeyId(id)) {
    setReason(pcWhyNot,
              "key id \"" + std::string(id) + "\" holds a character other than letters, digits, - and _");
    return std::nullopt;
  }
  const std::optional<std::string> key = base64Decode(encoded);
  // A base64 that decodes but to another length fails here too, with the same reason.
  if (!key || key->size() != kPublicKeySize) {
    setReason(pcWhyNot, "key \"" + std::string(id) + "\" is not the base64 of 32 bytes");
    return std::nullopt;
  }
  return TrustedKey{std::string(id), *key};
}

std::string keyLine(const TrustedKey& pKey) {
  return pKey.id + " " + base64Encode(pKey.publicKey);
}

std::optional<Signature> parseSignatureValue(std::string_view pValue, std::string* pcWhyNot) {
  // substr clamps, so a shorter value simply compares unequal.
  if (pValue.substr(0, kAlgorithm.size()) != kAlgorithm) {
    setReason(pcWhyNot, "the signature does not begin with \"ed25519:\"");
    return std::nullopt;
  }
  const std::string_view rest = pValue.substr(kAlgorithm.size());
  // The first colon after the prefix ends the id; a further colon lands in the base64 part, whose
  // alphabet has none, so decoding refuses it.
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) {
    setReason(pcWhyNot, "the signature is not \"ed25519:KEYID:BASE64\"");
    return std::nullopt;
  }
  const std::string_view id = rest.substr(0, colon);
  if (!validKeyId(id)) {
    setReason(pcWhyNot, "the signature's key id is not made of letters, digits, - and _");
    return std::nullopt;
  }
  const std::optional<std::string> bytes = base64Decode(rest.substr(colon + 1));
  if (!bytes || bytes->size() != kSignatureSize) {
    setReason(pcWhyNot, "the signature is not the base64 of 64 bytes");
    return std::nullopt;
  }
  return Signature{std::string(id), *bytes};
}

// Seconds since 1970 UTC for "yyyy-mm-dd HH:MM:SS": "1970-01-02 00:00:01" gives 86400 + 1 = 86401.
// A second of 60 is refused.
std::optional<int64_t> parseUtcStamp(std::string_view pText) {
  if (pText.size() != 19 || pText[4] != '-' || pText[7] != '-' || pText[10] != ' ' || pText[13] != ':' ||
      pText[16] != ':') {
    return std::nullopt;
  }
  int year, month, day, hour, minute, second;
  if (!digitsAt(pText, 0, 4, year) || !digitsAt(pText, 5, 2, month) || !digitsAt(pText, 8, 2, day) ||
      !digitsAt(pText, 11, 2, hour) || !digitsAt(pText, 14, 2, minute) || !digitsAt(pText, 17, 2, second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // date.ok() refuses days a month lacks, such as February 30 or February 29 in a common year.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  // days is 64 bits, so the product cannot overflow for any four-digit year.
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::string formatUtcStamp(int64_t pSeconds) {
  // Division truncates toward zero, so a negative remainder borrows a day: -1 gives days 0, rest
  // -1, then rest 86399, days -1, "1969-12-31 23:59:59".
  int64_t days = pSeconds / 86400;
  int64_t rest = pSeconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The signed bytes are the answer without the signature line and its CR LF: "A\r\nSIGNATURE =
// x\r\nB" gives "A\r\nB". A last line with no CR LF has next equal to the end, so nothing follows
// it.
std::optional<SignedAnswer> splitSignature(std::string_view pAnswer, std::string* pcWhyNot) {
  const std::optional<KeyLine> line = onlyKeyLine(pAnswer, kSignatureKey, pcWhyNot);
  if (!line) return std::nullopt;
  SignedAnswer answer;
  answer.signedBytes.reserve(pAnswer.size());
  answer.signedBytes.append(pAnswer.substr(0, line->span.begin));
  answer.signedBytes.append(pAnswer.substr(line->span.next));
  answer.signatureValue = std::string(line->value);
  return answer;
}

std::optional<std::string> expiresValue(std::string_view pAnswer, std::string* pcWhyNot) {
  const std::optional<KeyLine> line = onlyKeyLine(pAnswer, kExpiresKey, pcWhyNot);
  if (!line) return std::nullopt;
  return std::string(line->value);
}

// ---- verification ----

namespace {

// Any failure, from an unusable key to a mismatch, gives false, and the error queue is emptied so
// it carries nothing into later calls.
bool verifiedBy(const std::string& pPublicKey, const std::string& pSignature, std::string_view pBytes) {
  const Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                             reinterpret_cast<const unsigned char*>(pPublicKey.data()),
                                             pPublicKey.size()));
  const MdCtx ctx(EVP_MD_CTX_new());
  bool good = key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
              EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(pSignature.data()),
                               pSignature.size(), reinterpret_cast<const unsigned char*>(pBytes.data()),
                               pBytes.size()) == 1;
  ERR_clear_error();
  return good;
}

Verdict refused(std::string pReason) {
  Verdict verdict;
  verdict.reason = std::move(pReason);
  return verdict;
}

}  // namespace

// Several trusted keys may share an id; any one that verifies accepts. An unknown id and a
// mismatch give different reasons. EXPIRES is looked up only after the signature holds; its line
// is not the signature line, so it lies inside the signed bytes.
Verdict verify(std::string_view pAnswer, const std::vector<TrustedKey>& pKeys, int64_t pNow) {
  std::string why;
  const std::optional<SignedAnswer> split = splitSignature(pAnswer, &why);
  if (!split) return refused(why);
  const std::optional<Signature> signature = parseSignatureValue(split->signatureValue, &why);
  if (!signature) return refused(why);

  bool known = false;
  bool good = false;
  for (const TrustedKey& key : pKeys) {
    if (key.id != signature->keyId) continue;
    known = true;
    if (verifiedBy(key.publicKey, signature->bytes, split->signedBytes)) {
      good = true;
      break;
    }
  }
  if (!known)
    return refused("the answer is signed by key \"" + signature->keyId + "\", which is not trusted");
  if (!good) return refused("the signature by key \"" + signature->keyId + "\" does not match the answer");

  const std::optional<std::string> expires = expiresValue(pAnswer, &why);
  if (!expires) return refused(why);
  const std::optional<int64_t> until = parseUtcStamp(*expires);
  if (!until) return refused("EXPIRES \"" + *expires + "\" is not a time of the form yyyy-mm-dd HH:MM:SS");
  // Being exactly at the expiry already counts as expired.
  if (pNow >= *until) return refused("the answer expired at " + *expires + " UTC");

  Verdict verdict;
  verdict.accepted = true;
  verdict.keyId = signature->keyId;
  verdict.expires = *until;
  return verdict;
}

// Takes now from the system clock.
Verdict verify(std::string_view pAnswer, const std::vector<TrustedKey>& pKeys) {
  return verify(pAnswer, pKeys, nowSeconds());
}

// ---- the publisher's key ----

struct PrivateKey::Handle {
  Pkey key;
};

PrivateKey::PrivateKey(std::unique_ptr<Handle> pHandle) : handle_(std::move(pHandle)) {}
PrivateKey::PrivateKey(PrivateKey&&) noexcept = default;
PrivateKey& PrivateKey::operator=(PrivateKey&&) noexcept = default;
PrivateKey::~PrivateKey() = default;

PrivateKey PrivateKey::generate() {
  // Throws SignError when OpenSSL cannot make the key.
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) fail("no Ed25519 key could be made");
  return PrivateKey(std::make_unique<Handle>(Handle{std::move(key)}));
}

PrivateKey PrivateKey::fromPem(std::string_view pPem) {
  const Bio bio(BIO_new_mem_buf(pPem.data(), static_cast<int>(pPem.size())));
  if (!bio) fail("the key cannot be read");
  // An encrypted key gets no password (and no prompt on the terminal): it is refused.
  pem_password_cb* noPassword = [](char*, int, int, void*) { return 0; };
  Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr));
  if (!key) fail("the file holds no unencrypted PEM private key");
  // The queue is emptied because this error comes from the key's type, not from the library.
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    ERR_clear_error();
    throw SignError(std::string("the key is a ") + EVP_PKEY_get0_type_name(key.get()) +
                    " key, not an Ed25519 key");
  }
  return PrivateKey(std::make_unique<Handle>(Handle{std::move(key)}));
}

std::string PrivateKey::pem() const {
  const Bio bio(BIO_new(BIO_s_mem()));
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), handle_->key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    fail("the key cannot be written as PEM");
  }
  char* data = nullptr;
  // The data belongs to the BIO, so it is copied into the string before the BIO is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string PrivateKey::publicKey() const {
  std::string raw(kPublicKeySize, '\0');
  size_t size = raw.size();
  if (EVP_PKEY_get_raw_public_key(handle_->key.get(), reinterpret_cast<unsigned char*>(raw.data()), &size) !=
          1 ||
      size != kPublicKeySize) {
    fail("the public key cannot be taken from the private key");
  }
  return raw;
}

// Ed25519 takes the whole message in one call with no separate digest, hence null digest
// arguments; any other output length is a failure.
std::string PrivateKey::sign(std::string_view pBytes) const {
  const MdCtx ctx(EVP_MD_CTX_new());
  std::string signature(kSignatureSize, '\0');
  size_t size = signature.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, handle_->key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                     reinterpret_cast<const unsigned char*>(pBytes.data()), pBytes.size()) != 1 ||
      size != kSignatureSize) {
    fail("the answer cannot be signed");
  }
  return signature;
}

// Throws SignError for a bad id, so no signature line is ever written that parseSignatureValue
// would refuse.
std::string signatureValue(std::string_view pSignedBytes, const PrivateKey& pKey, std::string_view pKeyId) {
  if (!validKeyId(pKeyId))
    throw SignError("key id \"" + std::string(pKeyId) + "\" is not made of letters, digits, - and _");
  return std::string(kAlgorithm) + std::string(pKeyId) + ":" + base64Encode(pKey.sign(pSignedBytes));
}

// A SIGNATURE line already present, in any letter case, is refused, since verify would then find
// two. The answer gets a closing CR LF so the new line stands on its own: "A" is signed as "A\r\n"
// and returned as "A\r\nSIGNATURE = ed25519:id:...\r\n", from which splitSignature recovers
// exactly "A\r\n". An empty answer stays empty and signs "".
std::string signAnswer(std::string_view pAnswer, const PrivateKey& pKey, std::string_view pKeyId) {
  for (const LineSpan& span : lines(pAnswer)) {
    if (keyValue(pAnswer.substr(span.begin, span.end - span.begin), kSignatureKey)) {
      throw SignError("the answer already has a SIGNATURE line");
    }
  }
  std::string signedBytes(pAnswer);
  if (!signedBytes.empty() &&
      (signedBytes.size() < 2 || signedBytes.compare(signedBytes.size() - 2, 2, "\r\n") != 0)) {
    signedBytes += "\r\n";
  }
  const std::string value = signatureValue(signedBytes, pKey, pKeyId);
  return signedBytes + "SIGNATURE = " + value + "\r\n";
}

}  // namespace vix::updatesign
