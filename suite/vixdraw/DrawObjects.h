// The small drawing objects the factory hands out: colours (from a text such as "#888888"
// or from the runtime's colour number), points, rectangles, pens, brushes and paths.
//
// Colour texts are "#RRGGBB" or the short "#RGB", hexadecimal digits of either case, with
// blanks around them allowed; anything else is refused with error 5. A colour number is the
// runtime's &HBBGGRR (red in the low byte); its high byte is ignored.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

// The colour of a colour text, nullopt for a text that is none.
std::optional<QColor> colorFromText(TextView pText);

class DrawColor {
 public:
  DrawColor() = default;
  explicit DrawColor(QColor pColor) : color_(pColor) {}
  QColor qcolor() const { return color_; }
  // The runtime's colour number &HBBGGRR.
  int32_t value() const { return color_.red() | (color_.green() << 8) | (color_.blue() << 16); }
  Text text() const;  // "#RRGGBB", upper case

 private:
  QColor color_{0, 0, 0};
};

struct DrawPoint {
  double x = 0;
  double y = 0;
};

struct DrawRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  QRectF qrect() const { return QRectF(left, top, width, height); }
};

class DrawPen {
 public:
  DrawPen(DrawColor pColor, double pWidth) : color_(pColor), width_(pWidth) {}
  DrawColor color() const { return color_; }
  double width() const { return width_; }

 private:
  DrawColor color_;
  double width_;
};

class DrawBrush {
 public:
  // The brush that fills nothing.
  DrawBrush() = default;
  explicit DrawBrush(DrawColor pColor) : color_(pColor) {}
  bool fills() const { return color_.has_value(); }
  DrawColor color() const { return color_.value_or(DrawColor()); }

 private:
  std::optional<DrawColor> color_;
};

class DrawPath {
 public:
  void clear() { points_.clear(); }
  void add(const DrawPoint& pPoint) { points_.push_back(pPoint); }
  int32_t count() const { return static_cast<int32_t>(points_.size()); }
  const std::vector<DrawPoint>& points() const { return points_; }

 private:
  std::vector<DrawPoint> points_;
};

}  // namespace vix
