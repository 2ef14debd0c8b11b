// A drawing surface bound to a window: a background colour, images, ellipses, rectangles and
// paths drawn with a pen and a brush, made visible by flush.
//
// Bound to a picture box, the surface draws into the box's persistent image, so what is drawn
// stays with the box (and the box's own copies see it). Bound to any other window, it draws
// into a canvas of its own the size of the window, which the window shows from the first flush
// on in place of its own painting (its child controls stay on top) until the surface is bound
// elsewhere or destroyed; the canvas starts in the window's background colour, keeps what is
// drawn and follows the window's size. Unbound, every drawing call does nothing.
//
// Chosen where the callers leave the numbers open:
// - smoothing 2 and above draws with anti-aliasing; interpolation 2 and above scales images
//   smoothly; pixelOffset is kept but changes nothing (Qt's rasteriser has fixed pixel
//   centres). New surfaces draw with anti-aliasing and smooth scaling.
// - drawImage option 0 draws the image at its natural size at the top left; option 1 scales
//   it to fit the surface, keeping its proportions, and centres it; others draw as 0.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "suite/vixdraw/DrawImage.h"
#include "suite/vixdraw/DrawObjects.h"

namespace vix {

class DrawSurface {
 public:
  DrawSurface();
  ~DrawSurface();
  DrawSurface(const DrawSurface&) = delete;
  DrawSurface& operator=(const DrawSurface&) = delete;

  void bind(QWidget* pWindow);
  bool bound() const { return !window_.isNull(); }

  int32_t smoothing = 4;
  int32_t interpolation = 2;
  int32_t pixelOffset = 2;

  // Fills the whole surface with the colour.
  void backColor(const DrawColor& pColor);
  void drawImage(const DrawImage& pImage, int32_t pOption = 0);
  void ellipse(const DrawRect& pRect, const DrawBrush& pBrush, const DrawPen& pPen);
  void rectangle(const DrawRect& pRect, const DrawBrush& pBrush, const DrawPen& pPen);
  // The points joined in order (not closed); a brush that fills fills the polygon they span.
  void path(const DrawPath& pPath, const DrawPen& pPen, const DrawBrush& pBrush);
  // Shows what was drawn in the window.
  void flush();

  // What the surface draws into; null when unbound.
  QImage* target();

 private:
  class Shower;
  void hPrepare(QPainter& pPainter) const;
  void hFitCanvas();

  QPointer<QWidget> window_;
  bool intoBox_ = false;
  QImage canvas_;
  std::unique_ptr<Shower> shower_;
};

}  // namespace vix
