/*
 * Implements drawing members that paint onto picture boxes named by DrawHandles device-context
 * numbers: 3D edges, focus frames, frame controls, pattern fills, screen copies and rotated text.
 * The members resolve their handles and return silently when the box or picture is gone. Otherwise
 * they paint into the box's image and then refresh the box. Colours come from classic system
 * colour indexes through one shared cls_Graphics, and corner pairs become QRects through rectOf.
 */
#include "winui/cls_APIDraw.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "platform/forms/PictureBox.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Locale.h"
#include "platform/x11/ScreenCapture.h"
#include "winui/DrawHandles.h"
#include "winui/cls_Graphics.h"

namespace vix {

namespace {

// Indexes of the classic system colours.
enum SysColor {
  kWindow = 5,
  kWindowText = 8,
  kFace = 15,
  kShadow = 16,
  kGrayText = 17,
  kButtonText = 18,
  kHighlight = 20,
  kDarkShadow = 21,
  kLight = 22,
};

// The cls_Graphics is static, so it is built once. The index with the high bit set goes through
// REAL, and the result is read with red in the low byte, green next and blue above it.
QColor sysColor(int index) {
  static cls_Graphics graphics;
  int32_t c = graphics.Color().REAL(static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(index)));
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Edge kinds: raised and sunken, outer and inner ring.
constexpr int kRaisedOuter = 1;
constexpr int kSunkenOuter = 2;
constexpr int kRaisedInner = 4;
constexpr int kSunkenInner = 8;

// One ring of an edge: top and left in one colour, bottom and right in the other.
void ring(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  if (r.width() <= 0 || r.height() <= 0) return;
  // rr and b are the inclusive right and bottom. The top and left strokes stop one short of the
  // far corner, so the bottom-right colour owns it: for a 4 × 3 rect at 0,0 the top row covers x
  // 0..2 and the bottom row x 0..3.
  const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
  p.fillRect(QRect(l, t, rr - l, 1), topLeft);
  p.fillRect(QRect(l, t, 1, b - t), topLeft);
  p.fillRect(QRect(l, b, rr - l + 1, 1), bottomRight);
  p.fillRect(QRect(rr, t, 1, b - t + 1), bottomRight);
}

void drawEdge(QPainter& p, QRect r, int edge) {
  // The outer ring takes the border pixels and the inner ring is drawn one pixel in. Raised wins
  // when a ring has both its raised and sunken bits set.
  if (edge & (kRaisedOuter | kSunkenOuter)) {
    if (edge & kRaisedOuter) {
      ring(p, r, sysColor(kLight), sysColor(kDarkShadow));
    } else {
      ring(p, r, sysColor(kShadow), sysColor(kHighlight));
    }
    r.adjust(1, 1, -1, -1);
  }
  if (edge & (kRaisedInner | kSunkenInner)) {
    if (edge & kRaisedInner) {
      ring(p, r, sysColor(kHighlight), sysColor(kShadow));
    } else {
      ring(p, r, sysColor(kDarkShadow), sysColor(kLight));
    }
  }
}

// The focus frame: every second pixel of the outline inverted, so drawing it twice removes it.
void drawFocusRect(QImage& image, const QRect& r) {
  // Each pixel is XORed in its RGB bits only, so alpha is kept; points outside the image are
  // skipped.
  if (r.width() <= 0 || r.height() <= 0) return;
  auto invert = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFF);
  };
  const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
  for (int x = l; x <= rr; x += 2) {
    invert(x, t);
    // The b != t and rr != l checks keep a rect one pixel high or wide from inverting the same
    // pixel twice, which would undo it.
    if (b != t) invert(x, b);
  }
  // The sides start at t + 2 and stop before b, so pixels on the top and bottom rows are not
  // inverted again.
  for (int y = t + 2; y < b; y += 2) {
    invert(l, y);
    if (rr != l) invert(rr, y);
  }
}

// Frame control types and states.
constexpr int kCaption = 1, kMenu = 2, kScroll = 3, kButton = 4;
constexpr int kInactive = 0x100, kPushed = 0x200, kChecked = 0x400, kFlat = 0x4000, kMono = 0x8000;

void glyphArrow(QPainter& p, const QRectF& r, int direction, const QColor& colour) {
  // direction 0 up, 1 down, 2 left, 3 right.
  const QPointF c = r.center();
  // The triangle's half-width is a quarter of the shorter side, at least 2. A 16 × 12 rect gives
  // 3, so an up arrow is 6 wide and 3 tall.
  const double s = std::max(2.0, std::min(r.width(), r.height()) / 4.0);
  QPolygonF tri;
  switch (direction) {
    case 0:
      tri << QPointF(c.x() - s, c.y() + s / 2) << QPointF(c.x() + s, c.y() + s / 2)
          << QPointF(c.x(), c.y() - s / 2);
      break;
    case 1:
      tri << QPointF(c.x() - s, c.y() - s / 2) << QPointF(c.x() + s, c.y() - s / 2)
          << QPointF(c.x(), c.y() + s / 2);
      break;
    case 2:
      tri << QPointF(c.x() + s / 2, c.y() - s) << QPointF(c.x() + s / 2, c.y() + s)
          << QPointF(c.x() - s / 2, c.y());
      break;
    default:
      tri << QPointF(c.x() - s / 2, c.y() - s) << QPointF(c.x() - s / 2, c.y() + s)
          << QPointF(c.x() + s / 2, c.y());
      break;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(tri);
}

void glyphCheck(QPainter& p, const QRectF& r, const QColor& colour) {
  QPainterPath path;
  path.moveTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.5);
  path.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
  path.lineTo(r.left() + r.width() * 0.8, r.top() + r.height() * 0.28);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, std::max(1.5, r.width() / 8.0)));
  p.drawPath(path);
}

void buttonFace(QPainter& p, const QRect& r, int state) {
  p.fillRect(r, sysColor(kFace));
  if (state & kFlat) {
    ring(p, r, sysColor(kShadow), sysColor(kShadow));
  } else if (state & (kPushed | kChecked)) {
    drawEdge(p, r, kSunkenOuter | kSunkenInner);
  } else {
    drawEdge(p, r, kRaisedOuter | kRaisedInner);
  }
}

void drawFrameControl(QPainter& p, const QRect& r, int type, int state) {
  if (r.width() <= 0 || r.height() <= 0) return;
  const QColor glyph = sysColor((state & kInactive) ? kGrayText : kButtonText);
  // The low byte selects the part, and the flags above it give the state.
  const int part = state & 0xFF;
  p.setRenderHint(QPainter::Antialiasing, true);
  // A pushed button's glyph moves one pixel down and right.
  const QRectF inner =
      QRectF(r.adjusted(3, 3, -3, -3)).translated((state & kPushed) ? 1 : 0, (state & kPushed) ? 1 : 0);
  switch (type) {
    case kButton:
      if (part & 0x10) {  // push button
        buttonFace(p, r, state);
      } else if (part & 0x04) {  // radio button
        QRectF c = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(sysColor(kShadow), 1));
        p.setBrush((state & (kPushed | kInactive)) ? sysColor(kFace) : sysColor(kWindow));
        p.drawEllipse(c);
        if (state & kChecked) {
          p.setPen(Qt::NoPen);
          p.setBrush(glyph);
          p.drawEllipse(c.center(), c.width() / 5, c.height() / 5);
        }
      } else {  // check box
        p.fillRect(r, (state & (kPushed | kInactive)) ? sysColor(kFace) : sysColor(kWindow));
        if (state & kMono) {
          ring(p, r, sysColor(kWindowText), sysColor(kWindowText));
        } else {
          drawEdge(p, r, kSunkenOuter | kSunkenInner);
        }
        if (state & kChecked) glyphCheck(p, QRectF(r.adjusted(2, 2, -2, -2)), glyph);
      }
      break;
    case kCaption: {
      buttonFace(p, r, state);
      p.setPen(QPen(glyph, std::max(1.0, r.width() / 9.0)));
      p.setBrush(Qt::NoBrush);
      if (part == 0) {  // close
        p.drawLine(inner.topLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomLeft());
      } else if (part == 1) {  // minimise
        p.drawLine(QPointF(inner.left(), inner.bottom()), inner.bottomRight());
      } else if (part == 2) {  // maximise
        p.drawRect(inner);
      } else if (part == 3) {  // restore
        const double d = inner.width() / 3;
        p.drawRect(inner.adjusted(d, 0, 0, -d));
        p.drawRect(inner.adjusted(0, d, -d, 0));
      } else if (part == 4) {  // help
        QFont f = p.font();
        f.setPixelSize(std::max(6, int(inner.height())));
        f.setBold(true);
        p.setFont(f);
        p.drawText(inner, Qt::AlignCenter, QStringLiteral("?"));
      }
      break;
    }
    case kScroll:
      // Parts 8 and 16 draw three diagonal grip lines at offsets 3, 7 and 11 from the bottom-right
      // corner. Each is a highlight line with a shadow line one pixel nearer the corner.
      if (part == 8 || part == 16) {  // size grip
        p.fillRect(r, sysColor(kFace));
        for (int i = 0; i < 3; ++i) {
          const int o = 4 * i + 3;
          p.setPen(sysColor(kHighlight));
          p.drawLine(r.right() - o, r.bottom(), r.right(), r.bottom() - o);
          p.setPen(sysColor(kShadow));
          p.drawLine(r.right() - o + 1, r.bottom(), r.right(), r.bottom() - o + 1);
        }
      } else {
        buttonFace(p, r, state);
        // Parts above 3 other than 5 clamp to 3, a right arrow.
        glyphArrow(p, inner, part == 5 ? 1 : std::clamp(part, 0, 3), glyph);  // 5: the combo box arrow
      }
      break;
    case kMenu:
      // Menu glyphs are drawn on their own, without a face.
      if (part == 0 || part == 4) {
        glyphArrow(p, QRectF(r), 3, glyph);
      } else if (part == 1) {
        glyphCheck(p, QRectF(r), glyph);
      } else if (part == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        const QRectF rf(r);
        p.drawEllipse(rf.center(), rf.width() / 6, rf.height() / 6);
      }
      break;
    default:
      break;
  }
}

QRect rectOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The second corner is exclusive, so (0,0)-(10,5) gives a 10 × 5 QRect spanning (0,0) to (9,4).
  return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

// The source of a screen copy after the -1 replacements; false without a screen.
bool screenSource(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  // -1 stands for the screen edge, and these corners are inclusive: x2 = -1 on a screen 1920 wide
  // becomes 1919, so the callers' width pX2 - pX1 + 1 is 1920.
  auto size = x11::screenSize();
  if (!size) return false;
  if (x1 == -1) x1 = 0;
  if (y1 == -1) y1 = 0;
  if (x2 == -1) x2 = size->width - 1;
  if (y2 == -1) y2 = size->height - 1;
  return true;
}

QImage screenCopy(int32_t x1, int32_t y1, int32_t width, int32_t height) {
  static x11::ScreenCapture capture;
  x11::Image image;
  // A single capture object serves all calls. Sizes of zero or less and failed grabs return a null
  // QImage, which the callers test for.
  if (width <= 0 || height <= 0 || !capture.grab(x1, y1, width, height, image)) return {};
  QImage copy(image.width, image.height, QImage::Format_RGB32);
  for (int y = 0; y < image.height; ++y) {
    // Each row is copied into its scanLine, with the captured words taken as QRgb values
    // unchanged.
    std::copy_n(image.pixels.data() + size_t(y) * size_t(image.width), image.width,
                reinterpret_cast<QRgb*>(copy.scanLine(y)));
  }
  return copy;
}

}  // namespace

cls_APIDraw& cls_API::DRAW() {
  // One instance serves the whole program and is built on first use.
  static cls_APIDraw part;
  return part;
}

void cls_APIDraw::FRAME(int32_t pHDC, int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2, int32_t pStyle,
                        int32_t pPara1, int32_t pPara2) {
  forms::PictureBox* box = pictureBoxOfHdc(pHDC);
  // Style 0 draws an edge with pPara1 as its flags, 1 inverts a focus frame, and 2 draws a frame
  // control of type pPara1 in state pPara2. Other styles and stale handles do nothing.
  if (!box || pStyle < 0 || pStyle > 2) return;
  const QRect r = rectOf(pX1, pY1, pX2, pY2);
  if (pStyle == 1) {
    // The focus frame works on pixels directly, so no painter is open on the image while it runs.
    drawFocusRect(box->image(), r);
  } else {
    QPainter p(&box->image());
    if (pStyle == 0) {
      drawEdge(p, r, pPara1);
    } else {
      drawFrameControl(p, r, pPara1, pPara2);
    }
  }
  box->refresh();
}

void cls_APIDraw::ANIMATION(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void cls_APIDraw::PATTERN(int32_t pHandle, int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2,
                          int32_t pBitmapHandle) {
  forms::PictureBox* box = pictureBoxOfHdc(pHandle);
  forms::PictureRef picture = pictureOfBitmap(pBitmapHandle);
  if (!box || !picture) return;
  QPainter p(&box->image());
  // The brush's pattern starts at the surface's origin, as a pattern brush does.
  p.fillRect(rectOf(pX1, pY1, pX2, pY2), QBrush(picture->pixmap()));
  // The painter is ended before the refresh, so painting on the image is complete when the box is
  // refreshed.
  p.end();
  box->refresh();
}

void cls_APIDraw::CAPTURE(int32_t pToHDC, int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2) {
  forms::PictureBox* box = pictureBoxOfHdc(pToHDC);
  if (!box || !screenSource(pX1, pY1, pX2, pY2)) return;
  // The copy lands at the box's top-left at its own size; a source of (-1,-1,-1,-1) copies the
  // whole screen.
  QImage copy = screenCopy(pX1, pY1, pX2 - pX1 + 1, pY2 - pY1 + 1);
  if (copy.isNull()) return;
  QPainter p(&box->image());
  p.drawImage(0, 0, copy);
  p.end();
  box->refresh();
}

void cls_APIDraw::ZOOM(int32_t pToHDC, int32_t pToX1, int32_t pToY1, int32_t pToX2, int32_t pToY2,
                       int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2) {
  forms::PictureBox* box = pictureBoxOfHdc(pToHDC);
  if (!box || !screenSource(pX1, pY1, pX2, pY2)) return;
  QImage copy = screenCopy(pX1, pY1, pX2 - pX1 + 1, pY2 - pY1 + 1);
  // Target corners are inclusive like the source's: (10,10)-(19,19) gives w = h = 10.
  const int w = pToX2 - pToX1 + 1;
  const int h = pToY2 - pToY1 + 1;
  if (copy.isNull() || w == 0 || h == 0) return;
  // A negative extent mirrors the copy, as a stretching copy does.
  QImage shown = copy.mirrored(w < 0, h < 0);
  // The target rectangle gets a positive size whichever way the extents point.
  QRect target(std::min(pToX1, pToX1 + w + 1), std::min(pToY1, pToY1 + h + 1), std::abs(w), std::abs(h));
  QPainter p(&box->image());
  p.drawImage(target, shown);
  p.end();
  box->refresh();
}

void cls_APIDraw::TEXT(forms::PictureBox* pOut, const Text& pText, int32_t pAngle) {
  if (!pOut) return;
  QFont font = pOut->font();
  // The pixel height is 1.5 times the point size, rounded half to even: 10 pt gives 15 px.
  const int height = static_cast<int>(roundHalfEven(font.pointSizeF() * 1.5));
  font.setPixelSize(std::max(1, height));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(height, 1, 1000)));
  // CurrentX and CurrentY are read as properties of the box and used directly as image pixel
  // coordinates.
  const double x = pOut->property("CurrentX").toDouble();
  const double y = pOut->property("CurrentY").toDouble();
  QPainter p(&pOut->image());
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(pOut->palette().color(QPalette::WindowText));
  p.translate(x, y);
  // The escapement turns counter-clockwise; the position is the text cell's top left.
  p.rotate(-double(pAngle));
  // Drawing at (0, ascent) puts the baseline one ascent below the origin, so the rotation turns
  // the text about its top-left corner.
  p.drawText(QPointF(0, QFontMetricsF(font).ascent()), toQString(pText));
  p.end();
  pOut->refresh();
}

}  // namespace vix
