#include "suite/core/CoreApp.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace vix;

TEST(CoreApp, ShutdownRunsEveryStepOnceInReverseOrder) {
  CoreApp app;  // a part of its own, so the global object's shutdown stays for the process
  std::string ran;
  app.ONSHUTDOWN("osd", [&] { ran += "a"; });
  app.ONSHUTDOWN("server", [&] {
    ran += "b";
    throw std::runtime_error("a failing step");
  });
  app.ONSHUTDOWN("osd", [&] { ran += "A"; });  // replaces the first step, keeps its place
  app.ONSHUTDOWN("last", [&] { ran += "c"; });
  app.ONSHUTDOWN("empty", {});
  EXPECT_FALSE(app.SHUTDOWNDONE());
  app.SHUTDOWN();
  EXPECT_EQ(ran, "cbA");
  EXPECT_TRUE(app.SHUTDOWNDONE());
  app.SHUTDOWN();
  EXPECT_EQ(ran, "cbA");
}

TEST(CoreApp, SecondsRunOnTheSteadyClockOrAnInjectedOne) {
  CoreTime time;
  const double a = time.SECONDS();
  const double b = time.SECONDS();
  EXPECT_GT(a, 0);
  EXPECT_GE(b, a);
  double now = 1000.25;
  auto previous = time.setSource([&] { return now; });
  EXPECT_FALSE(previous);
  EXPECT_EQ(time.SECONDS(), 1000.25);
  now += 3600.5;
  EXPECT_EQ(time.SECONDS(), 4600.75);
  time.setSource({});
  EXPECT_GE(time.SECONDS(), b);
}
