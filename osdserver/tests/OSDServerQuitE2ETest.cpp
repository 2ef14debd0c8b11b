// The starter's quit request ends a running VixOSDServer: the server on its real clock and
// its 5-second tick, the request made by the starter's own QUITSERVICES in this process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QWidget>

#include "starter/flow/cls_Starter.h"
#include "starter/windows/ProgramWindows.h"
#include "testing/GuiApp.h"
#include "testing/OSDServerRun.h"

using namespace vix;
using namespace vix::starter;

using namespace vix::testing;

TEST(OSDServerQuitE2E, StarterQuitRequestEndsARunningServer) {
  useGuiApp();
  ServerEnvironment run;
  ServerProcess server;
  struct stat info {};
  ASSERT_TRUE(
      waitFor(kServerBound, [&] { return server.ended() || ::lstat(run.socket().c_str(), &info) == 0; }));
  ASSERT_FALSE(server.ended()) << "the server is up and its engine listens";

  registry::Registry::resetInstance();
  ProgramWindows windows;
  cls_Starter starter(StarterTraits{StarterVariant::standard}, windows);
  starter.QUITSERVICES();

  // One tick lies within the starter's wait; the bound is only for a machine under load.
  ASSERT_TRUE(server.waitForEnd(std::chrono::seconds(20)));
  EXPECT_EQ(server.exitCode(), 0);
  EXPECT_NE(::lstat(run.socket().c_str(), &info), 0) << "the engine was stopped";
  registry::Registry::resetInstance();
}
