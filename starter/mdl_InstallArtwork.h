// Artwork of the installation check's two windows, drawn by the program: the header band with
// a theme icon at its right, the button bar at the bottom and the retry symbol.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace vix {

// A header band of pWidth × pHeight pixels in the chooser's colours, with the theme's icon
// pIcon at the right.
QPixmap hInstallHeader(int pWidth, int pHeight, const QString& pIcon);
// Paints the button bar's light fall and its etched upper edge over the whole of prBar.
void hPaintButtonBar(QImage& prBar);
// The retry symbol beside the retry button, pSize pixels square.
QPixmap hRetrySymbol(int pSize);

}  // namespace vix
