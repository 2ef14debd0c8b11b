/*
 * Drives cls_APIDraw and cls_APIGUIMenu against a PictureBox in an offscreen Qt application with
 * no X server, reading pixels back from its image. Drawing calls take integer handles:
 * deviceContext and bitmapHandle map a box or a picture to a stable number. Calls with unknown
 * handles, unknown styles or no screen must leave the image unchanged. Colours are compared
 * without alpha, and system colours come from cls_Graphics through sys().
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

#include "platform/forms/PictureBox.h"
#include "testing/WinuiTestSupport.h"
#include "winui/DrawHandles.h"
#include "winui/cls_APIDraw.h"
#include "winui/cls_APIGUI.h"
#include "winui/cls_APIGUIMenu.h"
#include "winui/cls_Graphics.h"
#include "winui/services/cls_API.h"

using namespace vix;

namespace {

// 0x80000000 marks a system colour index for REAL. Its result keeps red in the low byte, so the
// bytes are reordered into qRgb.
QRgb sys(int index) {
  cls_Graphics g;
  int32_t c = g.Color().REAL(static_cast<int32_t>(0x80000000u | unsigned(index)));
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class APIDrawGui : public ::testing::Test {
 protected:
  void SetUp() override {
    vix::testing::useOffscreenAppWithoutX11();
    box = std::make_unique<forms::PictureBox>();
    box->resize(40, 30);
    // Every test starts from a white 40 x 30 image.
    box->image().fill(Qt::white);
  }
  void TearDown() override {
    box.reset();
    vix::testing::restoreX11();
  }
  QRgb at(int x, int y) { return box->image().pixel(x, y) & 0xFFFFFF; }

  std::unique_ptr<forms::PictureBox> box;
  cls_APIDraw& draw = API().DRAW();
};

}  // namespace

TEST_F(APIDrawGui, EdgesInTheSystemColours) {
  const int32_t hdc = deviceContext(*box);
  // The same box yields the same handle each time.
  EXPECT_EQ(deviceContext(*box), hdc);
  struct Case {
    int edge;
    QRgb outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
  } cases[] = {{5, sys(22), sys(20), sys(16), sys(21)}, {10, sys(16), sys(21), sys(22), sys(20)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    box->image().fill(Qt::white);
    // The rectangle 0,0 to 20,20 leaves out its right and bottom edge, so 19 is the last pixel
    // drawn and the middle stays white.
    draw.FRAME(hdc, 0, 0, 20, 20, 0, c.edge);
    EXPECT_EQ(at(0, 0), c.outerTopLeft & 0xFFFFFF);
    EXPECT_EQ(at(1, 1), c.innerTopLeft & 0xFFFFFF);
    EXPECT_EQ(at(18, 18), c.innerBottomRight & 0xFFFFFF);
    EXPECT_EQ(at(19, 19), c.outerBottomRight & 0xFFFFFF);
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);
    EXPECT_EQ(at(20, 20), 0xFFFFFFu) << "right and bottom lie outside";
  }
}

TEST_F(APIDrawGui, FocusFramesControlsAndNothing) {
  const int32_t hdc = deviceContext(*box);
  const QImage before = box->image().copy();
  draw.FRAME(hdc, 2, 2, 30, 20, 5);  // no such style
  draw.ANIMATION(0, 0, 10, 10, 100, 100, 200, 200);
  draw.FRAME(0x1234, 2, 2, 30, 20, 0);  // no such surface
  EXPECT_EQ(box->image(), before);

  // Focus frame style 1 draws alternating pixels: black at column 2 and white at column 3 on the
  // top edge.
  draw.FRAME(hdc, 2, 2, 30, 20, 1);
  EXPECT_EQ(at(2, 2), 0x000000u);
  EXPECT_EQ(at(3, 2), 0xFFFFFFu);
  draw.FRAME(hdc, 2, 2, 30, 20, 1);
  EXPECT_EQ(box->image(), before) << "a second focus frame removes the first";

  // Style 2 draws a control; the face of the push button takes system colour 15.
  draw.FRAME(hdc, 0, 0, 30, 20, 2, 4, 0x10);  // a push button
  EXPECT_EQ(at(15, 10), sys(15) & 0xFFFFFF);
  box->image().fill(Qt::white);
  draw.FRAME(hdc, 0, 0, 13, 13, 2, 4, 0x400);  // a checked check box
  EXPECT_EQ(at(0, 0), sys(16) & 0xFFFFFF);
  // The 9 x 9 interior is counted for dark pixels rather than matched exactly.
  int dark = 0;
  for (int y = 2; y < 11; ++y)
    for (int x = 2; x < 11; ++x) dark += qGray(box->image().pixel(x, y)) < 128;
  EXPECT_GT(dark, 3) << "the check mark";
}

TEST_F(APIDrawGui, PatternFillsFromTheSurfaceOrigin) {
  QImage tile(2, 1, QImage::Format_RGB32);
  tile.setPixel(0, 0, qRgb(255, 0, 0));
  tile.setPixel(1, 0, qRgb(0, 0, 255));
  auto picture = std::make_shared<forms::Picture>(QPixmap::fromImage(tile));
  const int32_t bitmap = bitmapHandle(picture);
  EXPECT_EQ(bitmapHandle(picture), bitmap);
  // The tile is aligned to the surface, not to the rectangle. Column 3 is odd, so it takes the
  // tile's blue pixel, then column 4 red and column 5 blue; column 6 and row 2 lie outside.
  draw.PATTERN(deviceContext(*box), 3, 1, 6, 2, bitmap);
  EXPECT_EQ(at(3, 1), 0x0000FFu);
  EXPECT_EQ(at(4, 1), 0xFF0000u);
  EXPECT_EQ(at(5, 1), 0x0000FFu);
  EXPECT_EQ(at(6, 1), 0xFFFFFFu);
  EXPECT_EQ(at(3, 2), 0xFFFFFFu);
  picture.reset();
  const QImage before = box->image().copy();
  draw.PATTERN(deviceContext(*box), 0, 0, 10, 10, bitmap);  // the picture has gone
  EXPECT_EQ(box->image(), before);
}

TEST_F(APIDrawGui, RotatedTextAndNoScreenWithoutServer) {
  box->resize(120, 120);
  box->image().fill(Qt::white);
  // TEXT draws from CurrentX and CurrentY.
  box->setProperty("CurrentX", 60);
  box->setProperty("CurrentY", 60);
  draw.TEXT(box.get(), u"Vix", 0);
  QRect ink;
  // Bounding box of all pixels darker than grey 160.
  auto inked = [&] {
    QRect r;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x)
        if (qGray(box->image().pixel(x, y)) < 160) r |= QRect(x, y, 1, 1);
    return r;
  };
  ink = inked();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 60);
  EXPECT_GE(ink.top(), 60);
  EXPECT_GT(ink.width(), ink.height());
  box->image().fill(Qt::white);
  draw.TEXT(box.get(), u"Vix", 90);  // upwards from the position
  ink = inked();
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LE(ink.bottom(), 60);
  EXPECT_GT(ink.height(), ink.width());

  const QImage before = box->image().copy();
  // Without a screen server, CAPTURE and ZOOM draw nothing.
  draw.CAPTURE(deviceContext(*box));
  draw.ZOOM(deviceContext(*box), 0, 0, 10, 10);
  EXPECT_EQ(box->image(), before);
}

TEST_F(APIDrawGui, MenuHandlesAndPictures) {
  cls_APIGUIMenu& menu = API().GUI().MENU();
  EXPECT_EQ(menu.ICONSIZEX(), 16);
  EXPECT_EQ(menu.ICONSIZEY(), 16);
  QWidget form;
  auto* bar = new QMenuBar(&form);
  QMenu* datei = bar->addMenu("Datei");
  datei->addAction("Öffnen");
  QAction* ende = datei->addAction("Ende");
  bar->addMenu("Hilfe");
  // The bar's handle is the same on each call, and SUBMENU then finds menus by position.
  const int32_t barHandle = menu.MENUHWND(&form).toLong();
  ASSERT_NE(barHandle, 0);
  EXPECT_EQ(menu.MENUHWND(&form).toLong(), barHandle);
  const int32_t dateiHandle = menu.SUBMENU(barHandle, 0).toLong();
  EXPECT_EQ(cls_APIGUIMenu::menuOfHandle(dateiHandle), datei);
  // Index 5 is past the two menus, so the answer is 0.
  EXPECT_EQ(menu.SUBMENU(barHandle, 5).toLong(), 0);
  EXPECT_EQ(menu.SUBMENU(dateiHandle, 0).toLong(), 0) << "an item without a submenu";
  QWidget bare;
  EXPECT_EQ(menu.MENUHWND(&bare).toLong(), 0);

  // Each ICON call keeps one more picture, even for an item that already has one.
  const int kept = cls_APIGUIMenu::pictureCount();
  box->image().fill(Qt::red);
  // Item 1 of the Datei menu is Ende, after Öffnen.
  menu.ICON(dateiHandle, 1, box.get());
  EXPECT_EQ(cls_APIGUIMenu::pictureCount(), kept + 1);
  ASSERT_FALSE(ende->icon().isNull());
  QImage shown = ende->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(shown.pixel(8, 8) & 0xFFFFFF, 0xFF0000u);
  ASSERT_TRUE(box->picture());
  box->image().fill(Qt::blue);
  menu.ICON(dateiHandle, 1, box.get());  // a new picture for the same item
  EXPECT_EQ(cls_APIGUIMenu::pictureCount(), kept + 2);
  EXPECT_EQ(ende->icon().pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF, 0x0000FFu);
  menu.ICON(dateiHandle, 9, box.get());  // no such item: the picture is still kept
  menu.REDRAW(0);
}
