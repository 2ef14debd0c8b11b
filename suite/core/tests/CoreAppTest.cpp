/*
 * Tests the shutdown registry of a separate CoreApp and the CoreTime clock. Named steps run once
 * in reverse order of registration, and a step that throws does not stop the ones after it.
 * Seconds come from the steady clock until a source function is injected.
 */
#include "suite/core/CoreApp.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace vix;

TEST(CoreApp, ShutdownRunsEveryStepOnceInReverseOrder) {
  CoreApp app;  // a part of its own, so the global object's shutdown stays for the process
  std::string ran;
  app.onShutdown("osd", [&] { ran += "a"; });
  app.onShutdown("server", [&] {
    ran += "b";
    throw std::runtime_error("a failing step");
  });
  // Registering under a name already in use swaps the callable but keeps the slot from the first
  // registration.
  app.onShutdown("osd", [&] { ran += "A"; });  // replaces the first step, keeps its place
  app.onShutdown("last", [&] { ran += "c"; });
  app.onShutdown("empty", {});
  EXPECT_FALSE(app.shutdownDone());
  app.shutdown();
  // "cbA" is the reverse of the slots osd, server, last: c runs first, then b, whose exception
  // does not stop A. The empty step adds nothing.
  EXPECT_EQ(ran, "cbA");
  EXPECT_TRUE(app.shutdownDone());
  // A second shutdown call finds the work done and runs no step again, so the string stays "cbA".
  app.shutdown();
  EXPECT_EQ(ran, "cbA");
}

TEST(CoreApp, SecondsRunOnTheSteadyClockOrAnInjectedOne) {
  CoreTime time;
  const double a = time.seconds();
  const double b = time.seconds();
  EXPECT_GT(a, 0);
  EXPECT_GE(b, a);
  double now = 1000.25;
  auto previous = time.setSource([&] { return now; });
  // setSource hands back the source it replaces, and that is empty while none was set.
  EXPECT_FALSE(previous);
  EXPECT_EQ(time.seconds(), 1000.25);
  now += 3600.5;
  // 1000.25 + 3600.5 = 4600.75 is exact in double, so exact equality holds.
  EXPECT_EQ(time.seconds(), 4600.75);
  // An empty source returns the time to the steady clock, which has not gone back behind b.
  time.setSource({});
  EXPECT_GE(time.seconds(), b);
}
