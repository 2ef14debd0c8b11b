/*
 * Turns texts into ANSI bytes, runs them through the shared binding's modulate, demodulate, code
 * and decode calls, and turns the result back into text; it also writes and reads bytes as hex
 * digits. When the password is empty, the key comes from the VIX_CODE_KEY environment variable, or
 * else from a built-in constant. That key is read when the part is built and again when
 * setDefaultKey gets an empty text. CRYPT codes first and then modulates unless pPlain is set;
 * DECRYPT undoes these steps in the reverse order.
 */
#include "corelib/cls_StringCode.h"

#include <cstdlib>

#include "corelib/Prut1Binding.h"
#include "corelib/cls_String.h"

namespace vix {

namespace {

constexpr char kDefaultKey[] = "QOMIR";
constexpr char kKeyVariable[] = "VIX_CODE_KEY";

// An empty variable counts as unset; its value is read as UTF-8 and kept as ANSI bytes.
std::string configuredDefaultKey() {
  const char* value = std::getenv(kKeyVariable);
  if (value && *value) return toAnsi(fromUtf8(value));
  return kDefaultKey;
}

// Any character that is not a hex digit counts as 0, so the pair "G1" gives byte 1.
int hexDigit(char16_t pCh) {
  if (pCh >= u'0' && pCh <= u'9') return pCh - u'0';
  if (pCh >= u'A' && pCh <= u'F') return pCh - u'A' + 10;
  if (pCh >= u'a' && pCh <= u'f') return pCh - u'a' + 10;
  return 0;
}

}  // namespace

cls_StringCode& cls_String::CODE() {
  static cls_StringCode part;
  return part;
}

cls_StringCode::cls_StringCode() : cls_StringCode(Prut1Binding::shared()) {}

cls_StringCode::cls_StringCode(Prut1Binding& pLibrary)
    : library_(pLibrary), defaultKey_(configuredDefaultKey()) {}

// An empty text brings back the configured default rather than setting an empty key.
void cls_StringCode::setDefaultKey(const Text& pKey) {
  defaultKey_ = pKey.empty() ? configuredDefaultKey() : toAnsi(pKey);
}

std::string cls_StringCode::hKey(const Text& pPassword) const {
  return pPassword.empty() ? defaultKey_ : toAnsi(pPassword);
}

// When the binding's length equals the input's, the input stands as it is: false comes back and
// pcOut is not written.
bool cls_StringCode::hModulateInto(std::string_view pBytes, std::string& pcOut) {
  const int32_t length = library_.modulateLength(pBytes);
  if (static_cast<size_t>(length) == pBytes.size()) return false;
  library_.modulate(pBytes, length, pcOut);
  return true;
}

bool cls_StringCode::hDemodulateInto(std::string_view pBytes, std::string& pcOut) {
  const int32_t length = library_.demodulateLength(pBytes);
  if (static_cast<size_t>(length) == pBytes.size()) return false;
  library_.demodulate(pBytes, length, pcOut);
  return true;
}

// The bytes are taken by value, so the unchanged case hands them back with a move rather than a
// copy.
std::string cls_StringCode::hModulate(std::string pBytes) {
  std::string out;
  if (!hModulateInto(pBytes, out)) return pBytes;
  return out;
}

std::string cls_StringCode::hDemodulate(std::string pBytes) {
  std::string out;
  if (!hDemodulateInto(pBytes, out)) return pBytes;
  return out;
}

// Staging buffers kept per thread: large texts would otherwise pay for fresh pages on
// every call. The text itself, not its ANSI copy, comes back when nothing was escaped.
Text cls_StringCode::MODULATE(const Text& prData) {
  thread_local std::string bytes, out;
  toAnsiInto(prData, bytes);
  return hModulateInto(bytes, out) ? fromAnsi(out) : prData;
}

Text cls_StringCode::DEMODULATE(const Text& prData) {
  thread_local std::string bytes, out;
  toAnsiInto(prData, bytes);
  return hDemodulateInto(bytes, out) ? fromAnsi(out) : prData;
}

// Each ANSI byte becomes two upper-case digits, high nibble first: byte 0x4A gives "4A".
Text cls_StringCode::HEXCODE(const Text& prBinaryData) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const std::string bytes = toAnsi(prBinaryData);
  Text out(2 * bytes.size(), u'0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

// Characters are read in pairs, and an odd last one is dropped: "4A5" gives the single byte 0x4A.
Text cls_StringCode::UNHEX(const Text& prHexData) {
  std::string bytes(prHexData.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(16 * hexDigit(prHexData[2 * i]) + hexDigit(prHexData[2 * i + 1]));
  }
  return fromAnsi(bytes);
}

Text cls_StringCode::CRYPT(const Text& prData, const Text& pPassword, bool pPlain) {
  const std::string bytes = toAnsi(prData);
  std::string cipher;
  library_.code(bytes, hKey(pPassword), cipher);
  return fromAnsi(pPlain ? cipher : hModulate(std::move(cipher)));
}

Text cls_StringCode::DECRYPT(const Text& prData, const Text& pPassword, bool pPlain) {
  std::string bytes = toAnsi(prData);
  // Demodulating comes before decoding, the reverse of CRYPT's order; pPlain must match the flag
  // the text was made with.
  if (!pPlain) bytes = hDemodulate(std::move(bytes));
  std::string plain;
  library_.decode(bytes, hKey(pPassword), plain);
  return fromAnsi(plain);
}

}  // namespace vix
