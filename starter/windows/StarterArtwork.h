// The starter's own artwork, drawn by the program: the splash window's background picture and
// close symbol, and the header band of the starter's windows.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace vix::starter {

// The splash background, 257 × 249 pixels: calm greys around the window's &H808080, a lighter
// field for the logo, a darker band behind the status lines and a one-pixel edge.
QImage hSplashBackground();
// The close symbol, 20 × 20 pixels, drawn over the part of pBackground it covers at pLeft/pTop.
QImage hSplashCloseSymbol(const QImage& pBackground, int pLeft, int pTop);
// The header band of the starter's windows, pWidth × pHeight pixels (its icon is a control of
// its own, see hHeaderPicture).
QPixmap hHeaderBand(int pWidth, int pHeight);

}  // namespace vix::starter
