// The picture part of the core object, graphics(): a picture written as a JPEG file (JFIF,
// quality 90 unless told otherwise) through the JPEG writer (JpegWriter.h).
//
// The file is replaced only once the whole JPEG is written; an empty picture, a failed
// encoding or a file that cannot be written gives false, or raises with pRaiseErrors.
#pragma once

#include <QImage>

#include <string>

#include "platform/forms/Picture.h"
#include "platform/runtime/Text.h"
#include "suite/core/Core.h"

namespace vix {

class CoreGraphics {
 public:
  bool writeJpeg(const forms::PictureRef& pPicture, const Text& pFile, int pQuality = 90,
                 bool pRaiseErrors = false);
  bool writeJpeg(const QImage& pImage, const Text& pFile, int pQuality = 90, bool pRaiseErrors = false);
  // The JPEG file's bytes of the image; raises for an empty image.
  std::string jpegBytes(const QImage& pImage, int pQuality = 90);
};

}  // namespace vix
