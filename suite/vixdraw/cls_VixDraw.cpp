#include "suite/vixdraw/cls_VixDraw.h"

#include "platform/runtime/Error.h"

namespace vix {

cls_VixDraw& VIXDRAW() {
  static cls_VixDraw root;
  return root;
}

cls_DrawColor cls_DrawFactory::COLOR(const Text& pText) {
  const std::optional<QColor> color = colorFromText(pText);
  if (!color)
    raise(err::kInvalidCall, "DRAW.COLOR", "'" + toUtf8(pText) + "' is no colour (#RRGGBB or #RGB)");
  return cls_DrawColor(*color);
}

cls_DrawColor cls_DrawFactory::COLOR(int32_t pValue) {
  return cls_DrawColor(QColor(pValue & 0xFF, (pValue >> 8) & 0xFF, (pValue >> 16) & 0xFF));
}

}  // namespace vix
