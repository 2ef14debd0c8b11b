#include "suite/vixdraw/DrawImage.h"

#include "platform/forms/PictureBox.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "suite/core/Core.h"
#include "suite/core/CoreGraphics.h"

namespace vix {

void DrawImage::TAKE(const forms::PictureBox& pBox) {
  image_ = pBox.image().copy();
}

void DrawImage::TAKE(const forms::PictureRef& pPicture) {
  image_ = pPicture && !pPicture->isEmpty() ? pPicture->pixmap().toImage() : QImage();
}

void DrawImage::TAKE(const QImage& pImage) {
  image_ = pImage;
}

bool DrawImage::LOAD(const Text& pFile) {
  std::string native;
  try {
    native = winpath::toNative(pFile);
  } catch (const VixError&) {
    return false;
  }
  QImage loaded;
  if (!loaded.load(QString::fromStdString(native))) return false;
  image_ = std::move(loaded);
  return true;
}

void DrawImage::RESIZE(int32_t pWidth, int32_t pHeight, bool pSmooth) {
  if (pWidth < 1 || pHeight < 1)
    raise(err::kInvalidCall, "IMAGE.RESIZE", "The new size must be at least 1 x 1");
  if (image_.isNull()) raise(err::kInvalidCall, "IMAGE.RESIZE", "The image is empty");
  image_ = image_.scaled(pWidth, pHeight, Qt::IgnoreAspectRatio,
                         pSmooth ? Qt::SmoothTransformation : Qt::FastTransformation);
}

std::string DrawImage::JPEG(int pQuality) const {
  if (image_.isNull()) return {};
  try {
    return CORE().GRAPHICS().JPEGBYTES(image_, pQuality);
  } catch (const VixError&) {
    return {};
  }
}

bool DrawImage::SAVEJPEG(const Text& pFile, int pQuality) const {
  return CORE().GRAPHICS().WRITEJPEG(image_, pFile, pQuality);
}

}  // namespace vix
