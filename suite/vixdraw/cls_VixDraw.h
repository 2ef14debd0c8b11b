// The drawing library's global object VIXDRAW, made on first use, and the factory it hands
// out, which makes colours, points, rectangles, pens, brushes, paths, images and surfaces.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/Text.h"
#include "suite/vixdraw/cls_DrawImage.h"
#include "suite/vixdraw/cls_DrawObjects.h"
#include "suite/vixdraw/cls_DrawSurface.h"

namespace vix {

class cls_DrawFactory {
 public:
  // From a colour text ("#888888", "#888"); error 5 for a text that is none.
  cls_DrawColor COLOR(const Text& pText);
  // From the runtime's colour number &HBBGGRR.
  cls_DrawColor COLOR(int32_t pValue);
  cls_DrawPoint POINT(double pX, double pY) { return cls_DrawPoint{pX, pY}; }
  cls_DrawRect RECT(double pLeft, double pTop, double pWidth, double pHeight) {
    return cls_DrawRect{pLeft, pTop, pWidth, pHeight};
  }
  cls_DrawPen PEN(const cls_DrawColor& pColor, double pWidth) { return cls_DrawPen(pColor, pWidth); }
  cls_DrawBrush SOLIDBRUSH(const cls_DrawColor& pColor) { return cls_DrawBrush(pColor); }
  cls_DrawBrush NOBRUSH() { return cls_DrawBrush(); }
  cls_DrawPath PATH() { return cls_DrawPath(); }
  std::unique_ptr<cls_DrawImage> IMAGE() { return std::make_unique<cls_DrawImage>(); }
  std::unique_ptr<cls_DrawSurface> SURFACE() { return std::make_unique<cls_DrawSurface>(); }
};

class cls_VixDraw {
 public:
  cls_DrawFactory& FACTORY() { return factory_; }

 private:
  cls_DrawFactory factory_;
};

cls_VixDraw& VIXDRAW();

}  // namespace vix
