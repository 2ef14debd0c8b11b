// LumScreenServer as a process on the X server: its toolbar appears at the top of the primary
// monitor in the mode's colour, and a click on the toolbar's off button ends the program in
// order (in server mode the web server is closed first).
#include <gtest/gtest.h>

#include "screenserver/tests/ProcessOnX11.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

using ScreenServerQuitX11 = x11test::ProcessOnX11;

TEST_F(ScreenServerQuitX11, TheOffButtonEndsTheServerMode) {
  ScreenServerProcess program(VIX_BIN_DIR "/LumScreenServer", {u"SERVER"}, folder_.at("root"));
  ASSERT_TRUE(toolbarOnScreen(qRgb(192, 64, 0)));
  ASSERT_TRUE(listening(port_));
  // Six buttons in server mode: the off button is the sixth.
  clickButton(5);
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_FALSE(listening(port_));
}

TEST_F(ScreenServerQuitX11, TheOffButtonEndsTheClientMode) {
  ScreenServerProcess program(VIX_BIN_DIR "/LumScreenServer", {u"CLIENT"}, folder_.at("root"));
  ASSERT_TRUE(toolbarOnScreen(qRgb(0, 106, 181)));
  // Seven buttons in client mode: the off button is the seventh.
  clickButton(6);
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
