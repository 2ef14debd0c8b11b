#include "examples/app/LogoAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/os/SafeFile.h"
#include "winui/GifWriter.h"

namespace vix::example {

namespace {

constexpr double kCentreX = 128.5;
constexpr double kCentreY = 112.0;
constexpr double kRingRadius = 62.0;
constexpr int kDots = 12;

QColor grey(int pLevel) {
  return QColor(pLevel, pLevel, pLevel);
}

// The three letters as strokes, round at their ends, in a box 84 x 44 around the centre.
QPainterPath letters() {
  QPainterPath path;
  const double top = kCentreY - 22;
  const double bottom = kCentreY + 22;
  path.moveTo(kCentreX - 42, top);  // V
  path.lineTo(kCentreX - 28, bottom);
  path.lineTo(kCentreX - 14, top);
  path.moveTo(kCentreX, top);  // I
  path.lineTo(kCentreX, bottom);
  path.moveTo(kCentreX + 14, top);  // X
  path.lineTo(kCentreX + 42, bottom);
  path.moveTo(kCentreX + 42, top);
  path.lineTo(kCentreX + 14, bottom);
  return path;
}

}  // namespace

QImage drawLogoFrame(int pFrame) {
  QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
  image.fill(grey(kLogoBackground));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  painter.setPen(QPen(grey(112), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(kCentreX, kCentreY), kRingRadius + 11, kRingRadius + 11);

  // The light runs clockwise once per loop; each dot fades over half a turn behind it.
  const double head = 360.0 * pFrame / kLogoFrames;
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < kDots; ++i) {
    const double angle = 360.0 * i / kDots;
    const double behind = std::fmod(head - angle + 720.0, 360.0);
    const double light = std::max(0.0, 1.0 - behind / 180.0);
    const double radians = (angle - 90.0) * std::numbers::pi / 180.0;
    const QPointF at(kCentreX + kRingRadius * std::cos(radians), kCentreY + kRingRadius * std::sin(radians));
    painter.setBrush(grey(144 + int(std::lround(light * 106))));
    painter.drawEllipse(at, 4.5 + 1.5 * light, 4.5 + 1.5 * light);
  }

  // The letters breathe a little with the light, once per loop.
  const double pulse = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * pFrame / kLogoFrames);
  const QPainterPath word = letters();
  painter.setBrush(Qt::NoBrush);
  QPen shadow(grey(84), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(shadow);
  painter.drawPath(word.translated(2, 2));
  QPen stroke(grey(218 + int(std::lround(pulse * 26))), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(stroke);
  painter.drawPath(word);
  painter.end();
  return image.convertToFormat(QImage::Format_Grayscale8);
}

std::string encodeLogo() {
  GifPlan plan;
  plan.width = kLogoWidth;
  plan.height = kLogoHeight;
  plan.colors.clear();
  for (uint32_t level = 0; level < 256; ++level) plan.colors.push_back(level * 0x010101);
  plan.loopCount = 0;  // without end

  QImage previous;
  for (int n = 0; n < kLogoFrames; ++n) {
    const QImage image = drawLogoFrame(n);
    // The rectangle that differs from the frame before (all of it for the first frame).
    int left = 0, top = 0, right = kLogoWidth - 1, bottom = kLogoHeight - 1;
    if (!previous.isNull()) {
      left = kLogoWidth, top = kLogoHeight, right = -1, bottom = -1;
      for (int y = 0; y < kLogoHeight; ++y) {
        const uchar* now = image.constScanLine(y);
        const uchar* before = previous.constScanLine(y);
        for (int x = 0; x < kLogoWidth; ++x) {
          if (now[x] == before[x]) continue;
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
      if (right < 0) left = top = right = bottom = 0;  // nothing changed: one unchanged pixel
    }
    GifFrameSpec frame;
    frame.left = left;
    frame.top = top;
    frame.width = right - left + 1;
    frame.height = bottom - top + 1;
    frame.delay = kLogoDelay;
    frame.disposal = 1;  // stays as the canvas under the next frame
    for (int y = top; y <= bottom; ++y) {
      const uchar* row = image.constScanLine(y);
      frame.pixels.insert(frame.pixels.end(), row + left, row + right + 1);
    }
    plan.frames.push_back(std::move(frame));
    previous = image;
  }
  return writeGif(plan);
}

void writeLogo(const std::string& pNativePath) {
  os::replaceFile(pNativePath, encodeLogo());
}

}  // namespace vix::example
