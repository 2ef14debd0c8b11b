#include "winui/cls_GraphicsColor.h"

#include <cmath>

#include "platform/runtime/Error.h"

namespace vix {

namespace {

constexpr int32_t rgb(int32_t r, int32_t g, int32_t b) {
  return r | (g << 8) | (b << 16);
}

// The classic scheme, by system colour index (scroll bar, desktop, active caption, ...).
constexpr int32_t kSystemColors[31] = {
    rgb(212, 208, 200),  // 0 scroll bar
    rgb(58, 110, 165),   // 1 desktop
    rgb(10, 36, 106),    // 2 active caption
    rgb(128, 128, 128),  // 3 inactive caption
    rgb(212, 208, 200),  // 4 menu
    rgb(255, 255, 255),  // 5 window
    rgb(0, 0, 0),        // 6 window frame
    rgb(0, 0, 0),        // 7 menu text
    rgb(0, 0, 0),        // 8 window text
    rgb(255, 255, 255),  // 9 caption text
    rgb(212, 208, 200),  // 10 active border
    rgb(212, 208, 200),  // 11 inactive border
    rgb(128, 128, 128),  // 12 application workspace
    rgb(10, 36, 106),    // 13 highlight
    rgb(255, 255, 255),  // 14 highlight text
    rgb(212, 208, 200),  // 15 button face
    rgb(128, 128, 128),  // 16 button shadow
    rgb(128, 128, 128),  // 17 grey text
    rgb(0, 0, 0),        // 18 button text
    rgb(212, 208, 200),  // 19 inactive caption text
    rgb(255, 255, 255),  // 20 button highlight
    rgb(64, 64, 64),     // 21 3D dark shadow
    rgb(212, 208, 200),  // 22 3D light
    rgb(0, 0, 0),        // 23 tooltip text
    rgb(255, 255, 225),  // 24 tooltip background
    rgb(181, 181, 181),  // 25 alternate button face
    rgb(0, 0, 128),      // 26 hot-tracked item
    rgb(166, 202, 240),  // 27 active caption gradient
    rgb(192, 192, 192),  // 28 inactive caption gradient
    rgb(10, 36, 106),    // 29 menu highlight
    rgb(212, 208, 200),  // 30 menu bar
};

constexpr int32_t kBlack = 0x000000;
constexpr int32_t kLightBlue = 0xFF0000;
constexpr int32_t kLightRed = 0x0000FF;
constexpr int32_t kGreen = 0x008000;

// Half to even in the default rounding mode (std::round would take halves away from zero).
double roundEven(double v) {
  return std::nearbyint(v);
}

int32_t channel(double v) {
  if (!(v <= 32767.0)) raise(err::kOverflow, "COLOR");  // NaN too
  if (v < 0) return 0;
  return v > 255 ? 255 : static_cast<int32_t>(v);
}

}  // namespace

int32_t cls_GraphicsColor::hCompose(double pRed, double pGreen, double pBlue) {
  const int32_t r = channel(pRed);
  const int32_t g = channel(pGreen);
  const int32_t b = channel(pBlue);
  return rgb(r, g, b);
}

int32_t cls_GraphicsColor::REAL(int32_t pColor) {
  if (pColor < 0) {
    const int32_t index = pColor & 0xFF;
    return index < 31 ? kSystemColors[index] : kBlack;
  }
  return pColor & 0xFFFFFF;
}

void cls_GraphicsColor::SPLIT(int32_t pColor, int32_t& rR, int32_t& rG, int32_t& rB) {
  const int32_t c = REAL(pColor);
  rR = c & 255;
  rG = (c >> 8) & 255;
  rB = c / 65536;
}

int32_t cls_GraphicsColor::BRIGHTER(int32_t pColor, double pPercent) {
  int32_t rgbIn[3];
  SPLIT(pColor, rgbIn[0], rgbIn[1], rgbIn[2]);
  double out[3];
  for (int i = 0; i < 3; ++i) {
    const double v = rgbIn[i];
    out[i] = roundEven(v > 0 ? (pPercent / 100 + 1) * v : pPercent * 255 / 100);
  }
  return hCompose(out[0], out[1], out[2]);
}

int32_t cls_GraphicsColor::DARKER(int32_t pColor, double pPercent) {
  int32_t rgbIn[3];
  SPLIT(pColor, rgbIn[0], rgbIn[1], rgbIn[2]);
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = roundEven(rgbIn[i] * (1 - pPercent / 100));
  return hCompose(out[0], out[1], out[2]);
}

int32_t cls_GraphicsColor::MIX(int32_t pFirst, int32_t pMix, int32_t pSecond) {
  int32_t f[3];
  int32_t s[3];
  SPLIT(pFirst, f[0], f[1], f[2]);
  SPLIT(pSecond, s[0], s[1], s[2]);
  double out[3];
  for (int i = 0; i < 3; ++i) {
    // The product is a 32-bit integer product, which overflows as such.
    const int64_t product = int64_t{s[i] - f[i]} * pMix;
    if (product > INT32_MAX || product < INT32_MIN) raise(err::kOverflow, "COLOR");
    out[i] = roundEven(static_cast<double>(product) / 100 + f[i]);
  }
  return hCompose(out[0], out[1], out[2]);
}

int32_t cls_GraphicsColor::Shift(int32_t pOldColor) {
  const int32_t old = pOldColor == -1 ? lastShift_ : pOldColor;
  int32_t next = kLightBlue;
  if (old == kLightBlue) {
    next = kLightRed;
  } else if (old == kLightRed) {
    next = kGreen;
  } else if (old == kGreen) {
    next = kBlack;
  }
  lastShift_ = next;
  return next;
}

}  // namespace vix
