/*
 * Holds one QImage that can be taken from a picture box, a picture or another image, loaded from a
 * file, resized, and turned into JPEG through the core graphics.
 */
#include "suite/vixdraw/DrawImage.h"

#include "platform/forms/PictureBox.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "suite/core/Core.h"
#include "suite/core/CoreGraphics.h"

namespace vix {

void DrawImage::take(const forms::PictureBox& pBox) {
  image_ = pBox.image().copy();
}

void DrawImage::take(const forms::PictureRef& pPicture) {
  // A null or empty picture leaves a null image rather than raising.
  image_ = pPicture && !pPicture->isEmpty() ? pPicture->pixmap().toImage() : QImage();
}

void DrawImage::take(const QImage& pImage) {
  image_ = pImage;
}

bool DrawImage::load(const Text& pFile) {
  std::string native;
  try {
    native = winpath::toNative(pFile);
  } catch (const VixError&) {
    return false;
  }
  QImage loaded;
  // On failure image_ keeps its earlier content, since it is only replaced after a successful
  // load.
  if (!loaded.load(QString::fromStdString(native))) return false;
  image_ = std::move(loaded);
  return true;
}

void DrawImage::resize(int32_t pWidth, int32_t pHeight, bool pSmooth) {
  if (pWidth < 1 || pHeight < 1)
    raise(err::kInvalidCall, "IMAGE.RESIZE", "The new size must be at least 1 x 1");
  // Both checks raise kInvalidCall, so a zero size or empty image never reaches scaled.
  if (image_.isNull()) raise(err::kInvalidCall, "IMAGE.RESIZE", "The image is empty");
  image_ = image_.scaled(pWidth, pHeight, Qt::IgnoreAspectRatio,
                         pSmooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

std::string DrawImage::jpeg(int pQuality) const {
  if (image_.isNull()) return {};
  try {
    return core().graphics().jpegBytes(image_, pQuality);
  } catch (const VixError&) {
    return {};
  }
}

bool DrawImage::saveJpeg(const Text& pFile, int pQuality) const {
  return core().graphics().writeJpeg(image_, pFile, pQuality);
}

}  // namespace vix
