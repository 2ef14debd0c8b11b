// Artwork of the installation check's two windows, drawn by the program: the button bar at
// the bottom and the retry symbol (the header band is the starter's common one).
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace vix::starter {

// Paints the button bar's light fall and its etched upper edge over the whole of prBar.
void hPaintButtonBar(QImage& prBar);
// The retry symbol beside the retry button, pSize pixels square.
QPixmap hRetrySymbol(int pSize);

}  // namespace vix::starter
