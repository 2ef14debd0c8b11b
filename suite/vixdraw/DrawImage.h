// An image of the drawing library: a picture taken from a picture box (its persistent image)
// or a picture object, loaded from a file, resized smoothly, and written as JPEG bytes or a
// JPEG file through the core object's JPEG writer.
//
// Failures lose nothing: a file that cannot be loaded keeps the image as it was (load gives
// false), a JPEG of an empty image or a file that cannot be written gives empty bytes or
// false. Sizes are pixels.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

#include "platform/forms/Picture.h"
#include "platform/runtime/Text.h"

namespace vix {

namespace forms {
class PictureBox;
}

class DrawImage {
 public:
  // The box's persistent image (what was drawn into it), copied.
  void take(const forms::PictureBox& pBox);
  void take(const forms::PictureRef& pPicture);
  void take(const QImage& pImage);
  // Windows path text; any format Qt reads (BMP, PNG, GIF, JPEG).
  bool load(const Text& pFile);

  int32_t width() const { return image_.width(); }
  int32_t height() const { return image_.height(); }
  // To the size given; error 5 for a size below 1 or an empty image.
  void resize(int32_t pWidth, int32_t pHeight, bool pSmooth = true);

  std::string jpeg(int pQuality = 90) const;
  bool saveJpeg(const Text& pFile, int pQuality = 90) const;

  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

}  // namespace vix
