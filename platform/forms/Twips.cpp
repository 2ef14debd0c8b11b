/*
 * Converts between twips and pixels at a fixed 15 per pixel, and sets or reads a widget's geometry
 * in twips.
 */
#include "platform/forms/Twips.h"

#include <QWidget>
#include <cmath>

namespace vix::forms {

int pixelsFromTwips(double twips) {
  // nearbyint rounds by the current rounding mode, which is to even by default: 22.5 twips is 1.5
  // pixels and gives 2, while 7.5 twips is 0.5 pixels and gives 0.
  return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel));
}

int twipsFromPixels(int pixels) {
  return pixels * kTwipsPerPixel;
}

void setTwipsGeometry(QWidget& widget, double left, double top, double width, double height) {
  widget.setGeometry(pixelsFromTwips(left), pixelsFromTwips(top), pixelsFromTwips(width),
                     pixelsFromTwips(height));
}

int leftTwips(const QWidget& widget) {
  return twipsFromPixels(widget.x());
}
int topTwips(const QWidget& widget) {
  return twipsFromPixels(widget.y());
}
int widthTwips(const QWidget& widget) {
  return twipsFromPixels(widget.width());
}
int heightTwips(const QWidget& widget) {
  return twipsFromPixels(widget.height());
}

}  // namespace vix::forms
