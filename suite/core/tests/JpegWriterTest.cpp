/*
 * Tests the JPEG writer through CoreGraphics. Images in several Qt formats are encoded and decoded
 * again with turbojpeg, and the size and colours are checked. The tests also check the JFIF header
 * and end marker, that the quality setting changes the output size and is clamped, and that a
 * failed write leaves the existing file untouched.
 */
#include "platform/runtime/Error.h"
#include "suite/core/JpegWriter.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <QImage>
#include <QPainter>

#include <fstream>
#include <iterator>

#include "platform/forms/Application.h"
#include "platform/forms/Picture.h"
#include "platform/winpath/WinPath.h"
#include "suite/core/Core.h"
#include "suite/core/CoreGraphics.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::readFile;
using vix::testing::ScratchFolder;

namespace {

// The decoded picture: size and pixels (RGB).
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  // Pixel (x, y) starts at byte (y * width + x) * 3, followed by G and B. On a 33-wide picture,
  // (0, 8) starts at byte 792.
  int r(int x, int y) const { return rgb[size_t(y * width + x) * 3]; }
  int g(int x, int y) const { return rgb[size_t(y * width + x) * 3 + 1]; }
  int b(int x, int y) const { return rgb[size_t(y * width + x) * 3 + 2]; }
};

// The header gives the size and the body is then decoded to packed RGB. A failed decode returns an
// empty Decoded, with width 0.
Decoded decode(const std::string& jpeg) {
  Decoded d;
  tjhandle h = tjInitDecompress();
  int subsampling = 0, colorspace = 0;
  auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  if (tjDecompressHeader3(h, data, jpeg.size(), &d.width, &d.height, &subsampling, &colorspace) == 0) {
    d.rgb.resize(size_t(d.width) * size_t(d.height) * 3);
    // Pitch 0 tells turbojpeg to use width * 3 as the row length.
    if (tjDecompress2(h, data, jpeg.size(), d.rgb.data(), d.width, 0, d.height, TJPF_RGB, 0) != 0) d = {};
  }
  tjDestroy(h);
  return d;
}

// Left half red, right half blue, over an odd size so the 4:2:0 edges are exercised.
QImage halves(int w, int h, QImage::Format format) {
  QImage image(w, h, format);
  image.fill(QColor(0, 0, 255));
  QPainter p(&image);
  // Columns up to w / 2 - 1 are red. For w = 33 these are 0 to 15, and 16 to 32 stay blue.
  p.fillRect(0, 0, w / 2, h, QColor(255, 0, 0));
  return image;
}

bool isJfif(const std::string& bytes) {
  // The bytes must start with SOI and APP0, and "JFIF\0" must sit at offset 6, after the two-byte
  // segment length.
  return bytes.size() > 11 && bytes.compare(0, 4, "\xFF\xD8\xFF\xE0") == 0 &&
         bytes.compare(6, 5, "JFIF\0", 5) == 0;
}

}  // namespace

TEST(JpegWriter, WritesJfifThatDecodesToThePicture) {
  struct Case {
    int w, h;
    QImage::Format format;
  } cases[] = {{33, 17, QImage::Format_RGB32},
               {33, 17, QImage::Format_ARGB32},
               {8, 8, QImage::Format_RGB888},
               {1, 1, QImage::Format_Indexed8},
               {161, 90, QImage::Format_ARGB32_Premultiplied}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " format " +
                 std::to_string(int(c.format)));
    // A 1x1 indexed image cannot be painted in halves, so it gets palette entry 0 set to red.
    QImage image = c.format == QImage::Format_Indexed8 ? QImage(1, 1, QImage::Format_Indexed8)
                                                       : halves(c.w, c.h, c.format);
    if (c.format == QImage::Format_Indexed8) {
      image.setColor(0, qRgb(255, 0, 0));
      image.fill(0);
    }
    const std::string jpeg = core().graphics().jpegBytes(image);
    EXPECT_TRUE(isJfif(jpeg));
    // The stream ends with the EOI marker FF D9.
    EXPECT_EQ(jpeg.compare(jpeg.size() - 2, 2, "\xFF\xD9"), 0);
    const Decoded d = decode(jpeg);
    ASSERT_EQ(d.width, c.w);
    ASSERT_EQ(d.height, c.h);
    // Well inside each half the colour survives quality 90.
    EXPECT_GT(d.r(0, c.h / 2), 230);
    EXPECT_LT(d.b(0, c.h / 2), 30);
    // Pictures narrower than 8 have no blue side to check, since the 1x1 case is all red.
    if (c.w >= 8) {
      EXPECT_GT(d.b(c.w - 1, c.h / 2), 230);
      EXPECT_LT(d.r(c.w - 1, c.h / 2), 30);
    }
  }
}

TEST(JpegWriter, QualityChangesTheSize) {
  QImage noise(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      noise.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y) & 255, (x ^ y) * 4 & 255));
  const size_t low = core().graphics().jpegBytes(noise, 10).size();
  const size_t high = core().graphics().jpegBytes(noise, 90).size();
  EXPECT_LT(low, high);
  // Out-of-range qualities are clamped, not refused.
  EXPECT_EQ(core().graphics().jpegBytes(noise, 500), core().graphics().jpegBytes(noise, 100));
  EXPECT_EQ(core().graphics().jpegBytes(noise, -3), core().graphics().jpegBytes(noise, 1));
}

TEST(JpegWriterGui, FileIsReplacedOnlyByAWholePicture) {
  // A Picture holds a QPixmap, which needs a Qt GUI application, so the offscreen platform is
  // started first.
  forms::startOffscreen();
  ScratchFolder scratch("core-jpeg");
  const std::string native = scratch.at("shot.jpg");
  const Text file = winpath::toWindows(native);
  CoreGraphics& g = core().graphics();

  auto picture = std::make_shared<forms::Picture>(QPixmap::fromImage(halves(40, 30, QImage::Format_RGB32)));
  // The 40x30 picture is written to a Windows-form path, and the file must decode back to width
  // 40.
  ASSERT_TRUE(g.writeJpeg(picture, file));
  const std::string written = readFile(native);
  EXPECT_TRUE(isJfif(written));
  EXPECT_EQ(decode(written).width, 40);

  // Failures leave the file as it was.
  EXPECT_FALSE(g.writeJpeg(QImage(), file));
  EXPECT_FALSE(g.writeJpeg(forms::PictureRef(), file));
  EXPECT_FALSE(g.writeJpeg(std::make_shared<forms::Picture>(), file));
  // With the last argument true, an empty image throws VixError instead of returning false.
  EXPECT_THROW(g.writeJpeg(QImage(), file, 90, true), VixError);
  EXPECT_EQ(readFile(native), written);
  EXPECT_FALSE(
      g.writeJpeg(halves(4, 4, QImage::Format_RGB32), winpath::toWindows(scratch.at("missing/x.jpg"))));
  // encodeJpeg refuses a null pixel buffer with VixError.
  EXPECT_THROW(encodeJpeg(nullptr, 4, 4, 16, PixelLayout::Bgrx), VixError);
}
