#include "corelib/cls_StringCode.h"

#include <cstdlib>

#include "corelib/Prut1Binding.h"
#include "corelib/cls_String.h"

namespace vix {

namespace {

constexpr char kDefaultKey[] = "QOMIR";
constexpr char kKeyVariable[] = "VIX_CODE_KEY";

std::string configuredDefaultKey() {
  const char* value = std::getenv(kKeyVariable);
  if (value && *value) return toAnsi(fromUtf8(value));
  return kDefaultKey;
}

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

void cls_StringCode::SETDEFAULTKEY(const Text& pKey) {
  defaultKey_ = pKey.empty() ? configuredDefaultKey() : toAnsi(pKey);
}

std::string cls_StringCode::hKey(const Text& pPassword) const {
  return pPassword.empty() ? defaultKey_ : toAnsi(pPassword);
}

std::string cls_StringCode::hModulate(std::string pBytes) {
  const int32_t length = library_.modulateLength(pBytes);
  if (static_cast<size_t>(length) == pBytes.size()) return pBytes;
  std::string out;
  library_.modulate(pBytes, length, out);
  return out;
}

std::string cls_StringCode::hDemodulate(std::string pBytes) {
  const int32_t length = library_.demodulateLength(pBytes);
  if (static_cast<size_t>(length) == pBytes.size()) return pBytes;
  std::string out;
  library_.demodulate(pBytes, length, out);
  return out;
}

// The text itself, not its ANSI copy, when the length shows that nothing was escaped.
Text cls_StringCode::MODULATE(const Text& prData) {
  const std::string out = hModulate(toAnsi(prData));
  return out.size() == prData.size() ? prData : fromAnsi(out);
}

Text cls_StringCode::DEMODULATE(const Text& prData) {
  const std::string out = hDemodulate(toAnsi(prData));
  return out.size() == prData.size() ? prData : fromAnsi(out);
}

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
  if (!pPlain) bytes = hDemodulate(std::move(bytes));
  std::string plain;
  library_.decode(bytes, hKey(pPassword), plain);
  return fromAnsi(plain);
}

}  // namespace vix
