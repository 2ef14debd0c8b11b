#include "starter/windows/StarterArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <utility>

#include "platform/forms/IconTheme.h"

namespace vix::starter {

namespace {
constexpr int kSplashWidth = 257;
constexpr int kSplashHeight = 249;
// Where the status lines begin: the band behind them starts a little above.
constexpr int kBandTop = 182;
}  // namespace

QImage hSplashBackground() {
  QImage image(kSplashWidth, kSplashHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient ground(0, 0, 0, kSplashHeight);
  ground.setColorAt(0, QColor(0x8c, 0x8c, 0x8c));
  ground.setColorAt(1, QColor(0x78, 0x78, 0x78));
  painter.fillRect(image.rect(), ground);

  // A soft light field where the logo turns, with two faint rings around it.
  const QPointF centre(kSplashWidth / 2.0, 110);
  QRadialGradient glow(centre, 112);
  glow.setColorAt(0, QColor(255, 255, 255, 70));
  glow.setColorAt(0.6, QColor(255, 255, 255, 22));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  painter.fillRect(image.rect(), glow);
  painter.setBrush(Qt::NoBrush);
  for (const auto& [radius, alpha] : {std::pair{58.0, 60}, std::pair{76.0, 34}}) {
    painter.setPen(QPen(QColor(255, 255, 255, alpha), 1.2));
    painter.drawEllipse(centre, radius, radius);
  }

  // A fine line under the application line, fading out at both ends.
  QLinearGradient rule(16, 0, kSplashWidth - 16, 0);
  rule.setColorAt(0, QColor(255, 255, 255, 0));
  rule.setColorAt(0.5, QColor(255, 255, 255, 120));
  rule.setColorAt(1, QColor(255, 255, 255, 0));
  painter.fillRect(QRectF(16, 40, kSplashWidth - 32, 1), rule);

  // The band behind the status lines: darker, with a light upper edge.
  QLinearGradient band(0, kBandTop, 0, kSplashHeight);
  band.setColorAt(0, QColor(0x5e, 0x5e, 0x5e, 150));
  band.setColorAt(1, QColor(0x50, 0x50, 0x50, 190));
  painter.fillRect(QRectF(0, kBandTop, kSplashWidth, kSplashHeight - kBandTop), band);
  painter.fillRect(QRectF(0, kBandTop, kSplashWidth, 1), QColor(255, 255, 255, 60));

  // The edge: dark outside, a light line inside it.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(0x48, 0x48, 0x48));
  painter.drawRect(0, 0, kSplashWidth - 1, kSplashHeight - 1);
  painter.setPen(QColor(255, 255, 255, 50));
  painter.drawRect(1, 1, kSplashWidth - 3, kSplashHeight - 3);
  painter.end();
  return image;
}

QImage hSplashCloseSymbol(const QImage& pBackground, int pLeft, int pTop) {
  QImage image = pBackground.copy(pLeft, pTop, 20, 20).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(1.5, 1.5, 17, 17), 3.5, 3.5);
  // Dark enough to stand out 3:1 from the splash's grey, with the cross light on it.
  painter.fillPath(box, QColor(0x2a, 0x2a, 0x2a, 235));
  painter.setPen(QPen(QColor(0x1e, 0x1e, 0x1e), 1));
  painter.drawPath(box);
  painter.setPen(QPen(QColor(0xee, 0xee, 0xee), 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 13.5));
  painter.drawLine(QPointF(13.5, 6.5), QPointF(6.5, 13.5));
  painter.end();
  return image;
}

QPixmap hHeaderBand(int pWidth, int pHeight) {
  QPixmap pixmap(pWidth, pHeight);
  QPainter painter(&pixmap);
  QLinearGradient ground(0, 0, pWidth, 0);
  ground.setColorAt(0, QColor(255, 255, 255));
  ground.setColorAt(1, QColor(0xe4, 0xe9, 0xef));
  painter.fillRect(pixmap.rect(), ground);
  painter.setPen(QColor(0xb4, 0xbc, 0xc6));
  painter.drawLine(0, pHeight - 1, pWidth, pHeight - 1);
  painter.end();
  return pixmap;
}

}  // namespace vix::starter
