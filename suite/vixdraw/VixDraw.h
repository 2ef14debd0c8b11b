// The drawing library's global object VIXDRAW, made on first use, and the factory it hands
// out, which makes colours, points, rectangles, pens, brushes, paths, images and surfaces.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/Text.h"
#include "suite/vixdraw/DrawImage.h"
#include "suite/vixdraw/DrawObjects.h"
#include "suite/vixdraw/DrawSurface.h"

namespace vix {

class DrawFactory {
 public:
  // From a colour text ("#888888", "#888"); error 5 for a text that is none.
  DrawColor COLOR(const Text& pText);
  // From the runtime's colour number &HBBGGRR.
  DrawColor COLOR(int32_t pValue);
  DrawPoint POINT(double pX, double pY) { return DrawPoint{pX, pY}; }
  DrawRect RECT(double pLeft, double pTop, double pWidth, double pHeight) {
    return DrawRect{pLeft, pTop, pWidth, pHeight};
  }
  DrawPen PEN(const DrawColor& pColor, double pWidth) { return DrawPen(pColor, pWidth); }
  DrawBrush SOLIDBRUSH(const DrawColor& pColor) { return DrawBrush(pColor); }
  DrawBrush NOBRUSH() { return DrawBrush(); }
  DrawPath PATH() { return DrawPath(); }
  std::unique_ptr<DrawImage> IMAGE() { return std::make_unique<DrawImage>(); }
  std::unique_ptr<DrawSurface> SURFACE() { return std::make_unique<DrawSurface>(); }
};

class VixDraw {
 public:
  DrawFactory& FACTORY() { return factory_; }

 private:
  DrawFactory factory_;
};

VixDraw& VIXDRAW();

}  // namespace vix
