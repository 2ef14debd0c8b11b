// The splash window on an X server with a window manager, clicked as a person clicks it: the
// pointer at the centre of the close box, where the application line lies over it too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include <chrono>
#include <cstdlib>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/windows/frm_AppStarter.h"
#include "testing/HelperProcess.h"
#include "testing/WinuiTestSupport.h"
// Xlib last: its macros would break the headers above.
#include "testing/PointerClick.h"

using namespace vix;
using namespace vix::starter;

TEST(AppStarterX11, AClickOnTheCloseBoxEndsTheStarter) {
  VIX_REQUIRE_X11();
  VIX_REQUIRE_X11_APP();

  int ended = 0;
  frm_AppStarter form(StarterTraits{}, [&] { ++ended; });
  form.showWindow();
  // The picture box covers the whole window, so the window itself never paints: it is ready
  // once the server shows it.
  ASSERT_TRUE(waitFor(std::chrono::seconds(5),
                      [&] { return form.windowHandle() && form.windowHandle()->isExposed(); }));
  // Out of the middle of the screen, where the windows of other tests open.
  form.move(23, 41);
  ASSERT_TRUE(form.lab_App->geometry().intersects(form.but_Close->geometry()))
      << "no longer a case of overlap";
  // At most three clicks: a window of a test beside this one may have come over the splash.
  for (int attempt = 0; attempt < 3 && ended == 0; ++attempt) {
    form.raise();
    waitFor(std::chrono::milliseconds(200));
    ASSERT_TRUE(vix::testing::clickOnScreen(vix::testing::screenCentre(*form.but_Close)));
    waitFor(std::chrono::seconds(3), [&] { return ended > 0; });
  }
  EXPECT_EQ(ended, 1) << "the application line took the close box's click";
  form.hide();
  pumpEvents();
}
