#include "platform/runtime/Pump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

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

// A watched descriptor: its handler runs once it turns readable, once, while pumping; an event
// loop's hook takes over the watches, also those made before it came.
TEST(Pump, WatchedDescriptorsRunOnceWhenReadable) {
  int pipe1[2];
  ASSERT_EQ(::pipe(pipe1), 0);
  int ran = 0;
  watchReadable(pipe1[0], [&] { ++ran; });
  EXPECT_TRUE(isWatched(pipe1[0]));
  pumpEvents();
  EXPECT_EQ(ran, 0) << "nothing to read yet";
  ASSERT_EQ(::write(pipe1[1], "x", 1), 1);
  pumpEvents();
  pumpEvents();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(isWatched(pipe1[0]));

  // With a hook, pumping leaves the descriptors to the event loop.
  std::vector<int> handed;
  WatchHook old = setWatchHook([&](int fd) { handed.push_back(fd); });
  watchReadable(pipe1[0], [&] { ++ran; });
  pumpEvents();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(handed, std::vector<int>{pipe1[0]});
  runWatch(pipe1[0]);
  runWatch(pipe1[0]);  // gone after the first run
  EXPECT_EQ(ran, 2);

  // Watches made before the hook are handed to it when it comes.
  watchReadable(pipe1[0], [&] { ++ran; });
  setWatchHook({});
  handed.clear();
  setWatchHook([&](int fd) { handed.push_back(fd); });
  EXPECT_EQ(handed, std::vector<int>{pipe1[0]});
  setWatchHook(std::move(old));
  pumpEvents();
  EXPECT_EQ(ran, 3);
  ::close(pipe1[0]);
  ::close(pipe1[1]);
}
