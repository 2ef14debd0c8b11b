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
  Text TEXT() const;  // "#RRGGBB", upper case

 private:
  QColor color_{0, 0, 0};
};

struct DrawPoint {
  double X = 0;
  double Y = 0;
};

struct DrawRect {
  double LEFT = 0;
  double TOP = 0;
  double WIDTH = 0;
  double HEIGHT = 0;
  QRectF qrect() const { return QRectF(LEFT, TOP, WIDTH, HEIGHT); }
};

class DrawPen {
 public:
  DrawPen(DrawColor pColor, double pWidth) : color_(pColor), width_(pWidth) {}
  DrawColor COLOR() const { return color_; }
  double WIDTH() const { return width_; }

 private:
  DrawColor color_;
  double width_;
};

class DrawBrush {
 public:
  // The brush that fills nothing.
  DrawBrush() = default;
  explicit DrawBrush(DrawColor pColor) : color_(pColor) {}
  bool FILLS() const { return color_.has_value(); }
  DrawColor COLOR() const { return color_.value_or(DrawColor()); }

 private:
  std::optional<DrawColor> color_;
};

class DrawPath {
 public:
  void CLEAR() { points_.clear(); }
  void ADD(const DrawPoint& pPoint) { points_.push_back(pPoint); }
  int32_t Count() const { return static_cast<int32_t>(points_.size()); }
  const std::vector<DrawPoint>& points() const { return points_; }

 private:
  std::vector<DrawPoint> points_;
};

}  // namespace vix
