// The drawing library's global object vixDraw, made on first use, and the factory it hands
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
  DrawColor color(const Text& pText);
  // From the runtime's colour number &HBBGGRR.
  DrawColor color(int32_t pValue);
  DrawPoint point(double pX, double pY) { return DrawPoint{pX, pY}; }
  DrawRect rect(double pLeft, double pTop, double pWidth, double pHeight) {
    return DrawRect{pLeft, pTop, pWidth, pHeight};
  }
  DrawPen pen(const DrawColor& pColor, double pWidth) { return DrawPen(pColor, pWidth); }
  DrawBrush solidBrush(const DrawColor& pColor) { return DrawBrush(pColor); }
  DrawBrush noBrush() { return DrawBrush(); }
  DrawPath path() { return DrawPath(); }
  std::unique_ptr<DrawImage> image() { return std::make_unique<DrawImage>(); }
  std::unique_ptr<DrawSurface> surface() { return std::make_unique<DrawSurface>(); }
};

class VixDraw {
 public:
  DrawFactory& factory() { return factory_; }

 private:
  DrawFactory factory_;
};

VixDraw& vixDraw();

}  // namespace vix
