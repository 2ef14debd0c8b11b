// The starter's own artwork, drawn by the program: the splash window's background picture and
// close symbol, and the chooser's header picture.
#pragma once

#include <QImage>
#include <QPixmap>

namespace vix {

// The splash background, 257 × 249 pixels: calm greys around the window's &H808080, a lighter
// field for the logo, a darker band behind the status lines and a one-pixel edge.
QImage hSplashBackground();
// The close symbol, 20 × 20 pixels, drawn over the part of pBackground it covers at pLeft/pTop.
QImage hSplashCloseSymbol(const QImage& pBackground, int pLeft, int pTop);
// The chooser's header band of pWidth × pHeight pixels, with the theme's start icon at the right.
QPixmap hSelectHeader(int pWidth, int pHeight);

}  // namespace vix
