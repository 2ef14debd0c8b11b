/*
 * Encodes Qt images as JPEG through the suite's encoder and writes the bytes with a whole-file
 * replace. The picture overload checks that there are pixels, converts the pixmap to an image and
 * then takes the image path.
 */
#include "suite/core/CoreGraphics.h"

#include <QtGlobal>

#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "suite/core/JpegWriter.h"

namespace vix {

CoreGraphics& Core::graphics() {
  static CoreGraphics part;
  return part;
}

std::string CoreGraphics::jpegBytes(const QImage& pImage, int pQuality) {
  if (pImage.isNull()) raise(err::kInvalidCall, "JPEG", "The picture has no pixels");
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  // Screen copies and picture boxes hold 32-bit pixels, blue first in memory: no conversion.
  if (pImage.format() == QImage::Format_RGB32 || pImage.format() == QImage::Format_ARGB32) {
    // Qt's own row stride is passed because QImage rows can be longer than width times four bytes.
    // ARGB32 goes under the same layout, with its alpha byte in the fourth place.
    return encodeJpeg(pImage.constBits(), pImage.width(), pImage.height(), int(pImage.bytesPerLine()),
                      PixelLayout::Bgrx, pQuality);
  }
#endif
  // Every other format, and every format on big-endian hosts, is first converted to three bytes a
  // pixel in RGB order.
  const QImage rgb = pImage.convertToFormat(QImage::Format_RGB888);
  return encodeJpeg(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()), PixelLayout::Rgb,
                    pQuality);
}

bool CoreGraphics::writeJpeg(const QImage& pImage, const Text& pFile, int pQuality, bool pRaiseErrors) {
  try {
    const std::string bytes = jpegBytes(pImage, pQuality);
    // This is reached only after encoding succeeded, so a failed encoding leaves an existing file
    // as it was.
    os::replaceFile(winpath::toNative(pFile), bytes);
    return true;
  } catch (const VixError&) {
    if (pRaiseErrors) throw;
    return false;
  }
}

bool CoreGraphics::writeJpeg(const forms::PictureRef& pPicture, const Text& pFile, int pQuality,
                             bool pRaiseErrors) {
  // A null reference and an empty picture are both rejected before the pixmap is touched.
  if (!pPicture || pPicture->isEmpty()) {
    if (pRaiseErrors) raise(err::kInvalidCall, "JPEG", "The picture has no pixels");
    return false;
  }
  return writeJpeg(pPicture->pixmap().toImage(), pFile, pQuality, pRaiseErrors);
}

}  // namespace vix
