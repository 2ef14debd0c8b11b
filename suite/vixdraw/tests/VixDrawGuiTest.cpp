#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <fstream>

#include "platform/forms/Application.h"
#include "platform/forms/PictureBox.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "suite/vixdraw/VixDraw.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::readFile;
using vix::testing::ScratchFolder;

namespace {

QRgb rgbAt(const QImage& image, int x, int y) {
  return image.pixel(x, y) & 0xFFFFFF;
}

// Close to the colour (anti-aliased edges are never tested, only insides).
bool near(QRgb got, QRgb want) {
  return std::abs(qRed(got) - qRed(want)) < 8 && std::abs(qGreen(got) - qGreen(want)) < 8 &&
         std::abs(qBlue(got) - qBlue(want)) < 8;
}

// The drawing the annotation window makes: grey ground, a filled red rectangle, a blue ring,
// a green stroke.
void drawScene(DrawSurface& surface) {
  DrawFactory& f = vixDraw().factory();
  surface.backColor(f.color(u"#888888"));
  surface.rectangle(f.rect(10, 10, 30, 20), f.solidBrush(f.color(255)), f.pen(f.color(255), 2));
  surface.ellipse(f.rect(60, 10, 40, 40), f.noBrush(), f.pen(f.color(u"#03A7E0"), 4));
  DrawPath path = f.path();
  path.add(f.point(10, 60));
  path.add(f.point(50, 60));
  path.add(f.point(50, 70));
  surface.path(path, f.pen(f.color(u"#00C000"), 4), f.noBrush());
  surface.flush();
}

void checkScene(const QImage& image) {
  EXPECT_TRUE(near(rgbAt(image, 2, 2), 0x888888));
  EXPECT_TRUE(near(rgbAt(image, 25, 20), 0xFF0000));  // inside the rectangle
  EXPECT_TRUE(near(rgbAt(image, 80, 30), 0x888888));  // inside the ring, not filled
  EXPECT_TRUE(near(rgbAt(image, 80, 10), 0x03A7E0));  // on the ring's top
  EXPECT_TRUE(near(rgbAt(image, 30, 60), 0x00C000));  // on the stroke
  EXPECT_TRUE(near(rgbAt(image, 50, 66), 0x00C000));
  EXPECT_TRUE(near(rgbAt(image, 30, 66), 0x888888));  // the path is not closed or filled
}

}  // namespace

TEST(VixDrawColor, ColoursFromTexts) {
  struct Case {
    const char16_t* text;
    int32_t value;  // &HBBGGRR, -1 for a text that is no colour
  } cases[] = {
      {u"#888888", 0x888888},
      {u"#FF0000", 0x0000FF},
      {u"#03a7E0", 0xE0A703},
      {u" #000000 ", 0},
      {u"#FFF", 0xFFFFFF},
      {u"#f00", 0x0000FF},
      {u"888888", -1},
      {u"#88888", -1},
      {u"#8888888", -1},
      {u"#GG0000", -1},
      {u"", -1},
      {u"red", -1},
      {u"#", -1},
  };
  DrawFactory& f = vixDraw().factory();
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    if (c.value < 0) {
      EXPECT_FALSE(colorFromText(c.text));
      EXPECT_THROW(f.color(Text(c.text)), VixError);
    } else {
      EXPECT_EQ(f.color(Text(c.text)).value(), c.value);
    }
  }
  EXPECT_EQ(f.color(u"#03a7e0").text(), u"#03A7E0");
  EXPECT_EQ(f.color(int32_t(0xE0A703)).text(), u"#03A7E0");
  EXPECT_EQ(f.color(int32_t(0x7F0000FF)).text(), u"#FF0000");
}

TEST(VixDrawGui, SurfaceOnAWindowShowsTheDrawing) {
  forms::startOffscreen();
  QWidget window;
  window.resize(120, 80);
  window.show();
  auto surface = vixDraw().factory().surface();
  // Unbound: nothing happens, nothing fails.
  drawScene(*surface);
  EXPECT_EQ(surface->target(), nullptr);

  surface->bind(&window);
  drawScene(*surface);
  ASSERT_TRUE(surface->target());
  checkScene(*surface->target());
  checkScene(window.grab().toImage());

  // The canvas keeps its drawing when the window grows; the new part is background.
  window.resize(160, 100);
  surface->flush();
  const QImage grown = window.grab().toImage();
  EXPECT_EQ(grown.width(), 160);
  checkScene(grown);

  // Bound elsewhere, the window paints itself again.
  QWidget other;
  other.resize(10, 10);
  surface->bind(&other);
  window.setStyleSheet("background: #102030");
  window.setAutoFillBackground(true);
  EXPECT_TRUE(near(rgbAt(window.grab().toImage(), 25, 20), 0x102030));
}

TEST(VixDrawGui, SurfaceOnAPictureBoxDrawsIntoItsImage) {
  forms::startOffscreen();
  forms::PictureBox box;
  box.resize(120, 80);
  auto surface = vixDraw().factory().surface();
  surface->bind(&box);
  drawScene(*surface);
  checkScene(box.image());
  EXPECT_EQ(surface->target(), &box.image());

  // A filled path fills its polygon; a one-point path leaves a dot.
  DrawFactory& f = vixDraw().factory();
  DrawPath triangle;
  for (auto [x, y] : {std::pair{70.0, 70.0}, {110.0, 70.0}, {90.0, 50.0}}) triangle.add(f.point(x, y));
  surface->path(triangle, f.pen(f.color(0), 1), f.solidBrush(f.color(u"#FFFF00")));
  DrawPath dot;
  dot.add(f.point(5, 75));
  surface->path(dot, f.pen(f.color(0), 4), f.noBrush());
  EXPECT_TRUE(near(rgbAt(box.image(), 90, 65), 0xFFFF00));
  EXPECT_TRUE(near(rgbAt(box.image(), 5, 75), 0x000000));
}

TEST(VixDrawGui, ImagesResizeLoadAndWriteJpeg) {
  forms::startOffscreen();
  ScratchFolder scratch("vixdraw");
  forms::PictureBox box;
  box.resize(64, 48);
  box.image().fill(QColor(255, 0, 0));
  {
    QPainter p(&box.image());
    p.fillRect(32, 0, 32, 48, QColor(0, 0, 255));
  }
  auto image = vixDraw().factory().image();
  image->take(box);
  EXPECT_EQ(image->width(), 64);
  EXPECT_EQ(image->height(), 48);
  box.image().fill(Qt::black);  // a copy was taken
  EXPECT_TRUE(near(rgbAt(image->image(), 5, 5), 0xFF0000));

  image->resize(48, 36);
  EXPECT_EQ(image->width(), 48);
  EXPECT_EQ(image->height(), 36);
  EXPECT_TRUE(near(rgbAt(image->image(), 40, 18), 0x0000FF));
  EXPECT_THROW(image->resize(0, 10), VixError);

  const std::string jpeg = image->jpeg(90);
  ASSERT_GT(jpeg.size(), 11u);
  EXPECT_EQ(jpeg.compare(0, 4, "\xFF\xD8\xFF\xE0"), 0);
  EXPECT_EQ(jpeg.compare(6, 4, "JFIF"), 0);

  const Text file = winpath::toWindows(scratch.at("shot.jpg"));
  ASSERT_TRUE(image->saveJpeg(file, 90));
  EXPECT_EQ(readFile(scratch.at("shot.jpg")), jpeg);

  auto loaded = vixDraw().factory().image();
  ASSERT_TRUE(loaded->load(file));
  EXPECT_EQ(loaded->width(), 48);
  EXPECT_EQ(loaded->height(), 36);
  EXPECT_TRUE(near(rgbAt(loaded->image(), 40, 18), 0x0000FF));

  // What cannot be loaded keeps the image.
  std::ofstream(scratch.at("broken.jpg")) << "<html>not found</html>";
  EXPECT_FALSE(loaded->load(winpath::toWindows(scratch.at("broken.jpg"))));
  EXPECT_FALSE(loaded->load(winpath::toWindows(scratch.at("missing.png"))));
  EXPECT_EQ(loaded->width(), 48);

  // An empty image writes nothing.
  auto empty = vixDraw().factory().image();
  EXPECT_EQ(empty->jpeg(), "");
  EXPECT_FALSE(empty->saveJpeg(file));
  EXPECT_EQ(readFile(scratch.at("shot.jpg")), jpeg);
  EXPECT_THROW(empty->resize(10, 10), VixError);
  empty->take(forms::PictureRef());
  EXPECT_EQ(empty->width(), 0);
}
