/*
 * Decodes %XX escapes, with hex digits in either case; one broken escape rejects the whole text.
 */
#include "winui/services/PercentDecoding.h"

namespace vix {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view pText) {
  std::string out;
  for (size_t i = 0; i < pText.size(); ++i) {
    if (pText[i] != '%') {
      out += pText[i];
      continue;
    }
    // A '%' needs two more characters, so "ab%4" and a trailing '%' both fail.
    if (i + 2 >= pText.size()) return std::nullopt;
    const int high = hexValue(pText[i + 1]);
    const int low = hexValue(pText[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace vix
