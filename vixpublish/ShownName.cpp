/*
 * Escapes each control byte and DEL: tab, CR and LF as \t, \r and \n, any other as \x and two
 * lowercase hex digits.
 */
#include "vixpublish/ShownName.h"

namespace vix::publish {

std::string shownName(std::string_view pName) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(pName.size());
  for (const char c : pName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += "\\x";
      // Byte 0x1b gives high nibble 1 and low nibble b, so "\x1b".
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

}  // namespace vix::publish
