// The test pattern window offscreen: its place over the monitor, the colour ramps, the grid,
// the clock and the address line read back by pixel, and the keys and click that close it.
#include "screenserver/server/frm_AppTest.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::screenserver;

namespace {

const QRgb kGrey = qRgb(192, 192, 192);

bool isWhite(QRgb pPixel) {
  return qRed(pPixel) > 230 && qGreen(pPixel) > 230 && qBlue(pPixel) > 230;
}

// The rows and columns that hold white (text) pixels within rows [pTop, pBottom).
struct WhiteArea {
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  bool empty() const { return right < 0; }
};
WhiteArea whiteArea(const QImage& pImage, int pTop, int pBottom) {
  WhiteArea a;
  for (int y = pTop; y < pBottom; ++y) {
    for (int x = 0; x < pImage.width(); ++x) {
      if (!isWhite(pImage.pixel(x, y))) continue;
      a.left = std::min(a.left, x);
      a.right = std::max(a.right, x);
      a.top = std::min(a.top, y);
      a.bottom = std::max(a.bottom, y);
    }
  }
  return a;
}

class AppTestGui : public ::testing::Test {
 protected:
  AppTestGui() {
    useGuiApp();
    form_ = std::make_unique<frm_AppTest>();
    form_->setClock([] { return QTime(12, 34, 56); });
  }
  ~AppTestGui() override {
    if (form_->isVisible()) form_->unload();
  }
  void show(int pWidth, int pHeight, std::optional<frm_AppTest::WebAddress> pWeb = std::nullopt) {
    monitor_ = std::make_shared<CoreMonitor>(u"TEST-1", 0, 0, pWidth, pHeight, true);
    form_->showWindow(monitor_, std::move(pWeb));
    // The frames come from the test, not from the timer.
    form_->tmr_Test->setEnabled(false);
  }
  void frames(int pCount) {
    for (int i = 0; i < pCount; ++i) form_->tmr_Test_Timer();
  }

  std::unique_ptr<frm_AppTest> form_;
  MonitorRef monitor_;
};

}  // namespace

TEST_F(AppTestGui, CoversTheGivenMonitor) {
  auto second = std::make_shared<CoreMonitor>(u"TEST-2", 1280, 0, 640, 360, false);
  form_->showWindow(second, std::nullopt);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Testbild"));
  EXPECT_EQ(form_->geometry(), QRect(1280, 0, 640, 360));
  // Set back to pixels, as the capture of the same monitor reads it.
  EXPECT_EQ(second->unit(), kUnitPixels);
  EXPECT_EQ(form_->tmr_Test->interval(), 50);
  EXPECT_TRUE(form_->tmr_Test->isEnabled());
  form_->unload();
  EXPECT_FALSE(form_->tmr_Test->isEnabled());
}

TEST_F(AppTestGui, ColourRampsCycleEvery96Frames) {
  show(200, 120);
  struct Case {
    int frame;
    QRgb colour;
  } cases[] = {
      {1, qRgb(0, 0, 0)},    {2, qRgb(8, 0, 0)},    {32, qRgb(248, 0, 0)}, {33, qRgb(0, 0, 0)},
      {34, qRgb(0, 8, 0)},   {64, qRgb(0, 248, 0)}, {65, qRgb(0, 0, 0)},   {66, qRgb(0, 0, 8)},
      {96, qRgb(0, 0, 248)}, {97, qRgb(0, 0, 0)},   {98, qRgb(8, 0, 0)},
  };
  int drawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    frames(c.frame - drawn);
    drawn = c.frame;
    EXPECT_EQ(form_->colourIndex(), (c.frame - 1) % 96 + 1);
    // (3, 110) lies on a grid line only at the offsets 3 and 10, which no frame here has.
    EXPECT_EQ(form_->canvas().pixel(3, 110), c.colour);
  }
}

TEST_F(AppTestGui, GridMovesOnePixelAFrame) {
  show(200, 120);
  struct Case {
    int frame;
    int offset;
  } cases[] = {{1, 1}, {2, 2}, {19, 19}, {20, 0}, {21, 1}, {39, 19}, {40, 0}};
  int drawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    frames(c.frame - drawn);
    drawn = c.frame;
    ASSERT_EQ(form_->gridOffset(), c.offset);
    const QImage& canvas = form_->canvas();
    // Below the middle nothing but the ground and the grid (no address line here): between
    // two lines each way, every 20 pixels from the offset on.
    const int between = (c.offset + 10) % 20;
    for (int x = 0; x < canvas.width(); ++x) {
      const bool line = x >= c.offset && (x - c.offset) % 20 == 0;
      EXPECT_EQ(canvas.pixel(x, 80 + between) == kGrey, line) << "x " << x;
    }
    for (int y = canvas.height() / 2; y < canvas.height(); ++y) {
      const bool line = y >= c.offset && (y - c.offset) % 20 == 0;
      EXPECT_EQ(canvas.pixel(between, y) == kGrey, line) << "y " << y;
    }
  }
}

TEST_F(AppTestGui, ClockAboveTheMiddleAndAddressBelow) {
  const int w = 640, h = 360;
  struct Case {
    const char* name;
    std::optional<frm_AppTest::WebAddress> web;
    bool addressLine;
  } cases[] = {
      {"no web server", std::nullopt, false},
      {"port 8080", frm_AppTest::WebAddress{u"127.0.0.1", 8080}, true},
      {"port 80", frm_AppTest::WebAddress{u"127.0.0.1", 80}, true},
      {"empty address", frm_AppTest::WebAddress{u"", 80}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(w, h, c.web);
    frames(3);
    const QImage& canvas = form_->canvas();
    ASSERT_EQ(canvas.size(), QSize(w, h));
    // The clock fills 80 % of the width, centred, and ends at the middle line.
    const WhiteArea clock = whiteArea(canvas, 0, h / 2);
    ASSERT_FALSE(clock.empty());
    EXPECT_NEAR(clock.left, 0.1 * w, 0.03 * w);
    EXPECT_NEAR(clock.right, 0.9 * w, 0.03 * w);
    EXPECT_GT(clock.bottom, h / 2 - 0.1 * h);
    // The address line fills 60 %, from the middle down.
    const WhiteArea address = whiteArea(canvas, h / 2, h);
    EXPECT_EQ(!address.empty(), c.addressLine);
    if (!address.empty()) {
      EXPECT_NEAR(address.left, 0.2 * w, 0.03 * w);
      EXPECT_NEAR(address.right, 0.8 * w, 0.03 * w);
      EXPECT_LT(address.top, h / 2 + 0.1 * h);
    }
    form_->unload();
  }
}

TEST_F(AppTestGui, AddressTextCarriesThePortUnless80) {
  struct Case {
    const char16_t* address;
    int32_t port;
    const char16_t* text;
  } cases[] = {
      {u"192.168.1.20", 80, u"192.168.1.20"},
      {u"192.168.1.20", 8080, u"192.168.1.20:8080"},
      {u"", 80, u""},
      {u"", 81, u":81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frm_AppTest::addressText({c.address, c.port}), Text(c.text));
  }
}

TEST_F(AppTestGui, EscOrAClickClosesOtherKeysDoNothing) {
  show(200, 120);
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_A), int(Qt::Key_Space)}) {
    pressKey(form_.get(), key);
    EXPECT_TRUE(form_->isVisible()) << key;
  }
  pressKey(form_.get(), Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->tmr_Test->isEnabled());

  show(200, 120);
  ASSERT_TRUE(form_->isVisible());
  QTest::mouseClick(form_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(AppTestGui, ShownAgainItStartsFromTheFirstFrame) {
  show(200, 120);
  frames(40);
  EXPECT_EQ(form_->canvas().pixel(3, 110), qRgb(0, 56, 0));
  // A second showWindow while it is up changes nothing.
  form_->showWindow(monitor_, std::nullopt);
  EXPECT_EQ(form_->colourIndex(), 40);
  form_->unload();
  show(200, 120);
  frames(1);
  EXPECT_EQ(form_->colourIndex(), 1);
  EXPECT_EQ(form_->gridOffset(), 1);
  EXPECT_EQ(form_->canvas().pixel(3, 110), qRgb(0, 0, 0));
}

TEST_F(AppTestGui, TimerDrawsWhileShown) {
  show(200, 120);
  form_->tmr_Test->setEnabled(true);
  // Three ticks of 50 ms; a busy machine may take far longer to draw them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->colourIndex() >= 3; }, 30000));
  form_->unload();
  const int32_t after = form_->colourIndex();
  QTest::qWait(150);
  EXPECT_EQ(form_->colourIndex(), after);
}
