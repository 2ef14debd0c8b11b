/*
 * Draws the installation windows' artwork with Qt: a grey gradient button bar with an etched top
 * edge, and a retry symbol taken from the icon theme.
 */
#include "starter/windows/InstallArtwork.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/forms/IconTheme.h"

namespace vix::starter {

void hPaintButtonBar(QImage& prBar) {
  QPainter painter(&prBar);
  QLinearGradient fall(0, 0, 0, prBar.height());
  fall.setColorAt(0, QColor(0xec, 0xec, 0xec));
  fall.setColorAt(1, QColor(0xdc, 0xdc, 0xdc));
  painter.fillRect(prBar.rect(), fall);
  painter.setPen(QColor(0xb4, 0xb4, 0xb4));
  // A dark line on row 0 and a white one on row 1 make the etched edge.
  painter.drawLine(0, 0, prBar.width(), 0);
  painter.setPen(Qt::white);
  painter.drawLine(0, 1, prBar.width(), 1);
}

QPixmap hRetrySymbol(int pSize) {
  return forms::themeIcon(QStringLiteral("view-refresh"), pSize);
}

}  // namespace vix::starter
