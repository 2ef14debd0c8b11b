#include "platform/runtime/Pump.h"

#include <gtest/gtest.h>

using namespace vix;
using namespace std::chrono;

TEST(Pump, WaitPumpsUntilConditionOrDeadline) {
  int pumped = 0;
  auto old = setPumpHook([&] { ++pumped; });
  EXPECT_TRUE(waitFor(milliseconds(2000), [&] { return pumped >= 3; }));
  EXPECT_GE(pumped, 3);

  const auto start = steady_clock::now();
  EXPECT_FALSE(waitFor(milliseconds(30), [] { return false; }));
  EXPECT_GE(steady_clock::now() - start, milliseconds(30));

  pumped = 0;
  EXPECT_FALSE(waitFor(milliseconds(-5), [] { return false; }));  // a negative time does not wait
  EXPECT_EQ(pumped, 1);
  setPumpHook(std::move(old));
}

TEST(Pump, HookMayReplaceItselfWhileRunning) {
  int calls = 0;
  setPumpHook([&] {
    ++calls;
    setPumpHook({});
  });
  pumpEvents();
  pumpEvents();
  EXPECT_EQ(calls, 1);
}
