// Windowless controls under real pointer clicks on an X server with a window manager: a label
// or an image made after a button or a picture box and lying over it never takes the click
// meant for it.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "platform/forms/Application.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/runtime/Pump.h"
// Xlib last: its macros would break the headers above.
#include "testing/PointerClick.h"

using namespace vix;
using namespace vix::forms;

namespace {

// Clicks the control's centre until pDone holds, at most three times (a window of a test
// running beside this one may have come over ours): raised again before each click.
bool clickUntil(QWidget& pControl, const std::function<bool()>& pDone) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    pControl.window()->raise();
    pControl.window()->activateWindow();
    waitFor(std::chrono::milliseconds(200));
    if (!vix::testing::clickOnScreen(vix::testing::screenCentre(pControl))) return false;
    if (waitFor(std::chrono::seconds(3), pDone)) return true;
  }
  return false;
}

}  // namespace

TEST(WindowlessX11, ALabelOrAnImageOverAWindowedControlLetsItsClicksThrough) {
  const bool offscreenBefore =
      QApplication::instance() != nullptr && QGuiApplication::platformName() != QLatin1String("xcb");
  if (offscreenBefore) GTEST_SKIP() << "Qt runs offscreen in this process; run the x11 tests on their own";
  if (!std::getenv("DISPLAY")) {
    if (std::getenv("VIX_X11_REQUIRED")) FAIL() << "no X server although VIX_X11_REQUIRED is set";
    GTEST_SKIP() << "needs an X server (scripts/x11-session)";
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  ensureApplication();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "Qt is not on the X server";

  Form form(QStringLiteral("frm_Test"));
  form.setBorder(Form::Border::FixedSingle);
  form.setClientSize(300, 160);
  auto* button = new Button(QStringLiteral("OK"), &form);
  button->setGeometry(20, 20, 80, 30);
  auto* picture = new PictureBox(&form);
  picture->setGeometry(150, 20, 40, 40);
  picture->setBackColor(Qt::darkGreen);
  // Made after the two and lying over them, as a caption over its box would.
  auto* label = new Label(&form);
  label->setGeometry(10, 10, 280, 60);
  label->setTransparent(true);
  label->setText(QStringLiteral("Überschrift über beiden"));
  auto* image = new Image(&form);
  image->setGeometry(140, 10, 60, 60);
  form.move(61, 77);
  form.showModeless();
  ASSERT_TRUE(waitFor(std::chrono::seconds(5), [&] { return form.hasPainted(); }));

  int buttonClicks = 0;
  int pictureClicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
  QObject::connect(picture, &PictureBox::clicked, [&] { ++pictureClicks; });
  EXPECT_TRUE(clickUntil(*button, [&] { return buttonClicks > 0; })) << "the label took the button's click";
  EXPECT_TRUE(clickUntil(*picture, [&] { return pictureClicks > 0; }))
      << "the image took the picture's click";
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_EQ(pictureClicks, 1);
  form.hide();
  pumpEvents();
}
