#include "suite/vixdraw/DrawObjects.h"

#include "platform/forms/QtText.h"

namespace vix {

namespace {

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

std::optional<QColor> colorFromText(TextView pText) {
  const Text text = trim(pText);
  if (text.size() != 4 && text.size() != 7) return std::nullopt;
  if (text[0] != u'#') return std::nullopt;
  int digits[6] = {};
  const size_t count = text.size() - 1;
  for (size_t i = 0; i < count; ++i) {
    digits[i] = hexDigit(text[i + 1]);
    if (digits[i] < 0) return std::nullopt;
  }
  if (count == 3) return QColor(digits[0] * 17, digits[1] * 17, digits[2] * 17);
  return QColor(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
}

Text DrawColor::text() const {
  return toText(color_.name(QColor::HexRgb).toUpper());
}

}  // namespace vix
