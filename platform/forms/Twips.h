// Twips, the form runtime's unit of window layout: 15 twips to a pixel at 96 dots per inch,
// the same in both directions. Conversions round to the nearest pixel, halves to even.
//
// Use: setTwipsGeometry(widget, left, top, width, height) places any control or form in
// twips; pixelsFromTwips()/twipsFromPixels() convert single amounts.
#pragma once

class QWidget;

namespace vix::forms {

inline constexpr int kTwipsPerPixel = 15;

// The screen's factors, as the runtime's screen object gives them.
inline int twipsPerPixelX() {
  return kTwipsPerPixel;
}
inline int twipsPerPixelY() {
  return kTwipsPerPixel;
}

int pixelsFromTwips(double twips);
int twipsFromPixels(int pixels);

// Position and size of a control inside its parent (for a form: the outer window size is
// taken as its client size, see Form for the window's own twips geometry).
void setTwipsGeometry(QWidget& widget, double left, double top, double width, double height);
int leftTwips(const QWidget& widget);
int topTwips(const QWidget& widget);
int widthTwips(const QWidget& widget);
int heightTwips(const QWidget& widget);

}  // namespace vix::forms
