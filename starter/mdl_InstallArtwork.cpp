#include "starter/mdl_InstallArtwork.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "platform/forms/IconTheme.h"

namespace vix {

QPixmap hInstallHeader(int pWidth, int pHeight, const QString& pIcon) {
  QPixmap pixmap(pWidth, pHeight);
  QPainter painter(&pixmap);
  QLinearGradient ground(0, 0, pWidth, 0);
  ground.setColorAt(0, QColor(255, 255, 255));
  ground.setColorAt(1, QColor(0xe4, 0xe9, 0xef));
  painter.fillRect(pixmap.rect(), ground);
  painter.setPen(QColor(0xb4, 0xbc, 0xc6));
  painter.drawLine(0, pHeight - 1, pWidth, pHeight - 1);
  const int iconSize = std::min(48, pHeight - 12);
  const QPixmap icon = forms::themeIcon(pIcon, iconSize);
  if (!icon.isNull()) painter.drawPixmap(pWidth - iconSize - 12, (pHeight - iconSize) / 2, icon);
  painter.end();
  return pixmap;
}

void hPaintButtonBar(QImage& prBar) {
  QPainter painter(&prBar);
  QLinearGradient fall(0, 0, 0, prBar.height());
  fall.setColorAt(0, QColor(0xec, 0xec, 0xec));
  fall.setColorAt(1, QColor(0xdc, 0xdc, 0xdc));
  painter.fillRect(prBar.rect(), fall);
  painter.setPen(QColor(0xb4, 0xb4, 0xb4));
  painter.drawLine(0, 0, prBar.width(), 0);
  painter.setPen(Qt::white);
  painter.drawLine(0, 1, prBar.width(), 1);
}

QPixmap hRetrySymbol(int pSize) {
  return forms::themeIcon(QStringLiteral("view-refresh"), pSize);
}

}  // namespace vix
