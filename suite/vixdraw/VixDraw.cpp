#include "suite/vixdraw/VixDraw.h"

#include "platform/runtime/Error.h"

namespace vix {

VixDraw& vixDraw() {
  static VixDraw root;
  return root;
}

DrawColor DrawFactory::color(const Text& pText) {
  const std::optional<QColor> color = colorFromText(pText);
  if (!color)
    raise(err::kInvalidCall, "DRAW.COLOR", "'" + toUtf8(pText) + "' is no colour (#RRGGBB or #RGB)");
  return DrawColor(*color);
}

DrawColor DrawFactory::color(int32_t pValue) {
  return DrawColor(QColor(pValue & 0xFF, (pValue >> 8) & 0xFF, (pValue >> 16) & 0xFF));
}

}  // namespace vix
