#include "platform/os/TermWatch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/runtime/Error.h"
#include "testing/TestFiles.h"

using namespace vix;

namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "vix_os_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs the event loop until `done` or five seconds have passed.
bool runUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace

TEST(TermWatch, SignalRunsTheHandlerOnTheEventLoopOncePerSignal) {
  application();
  int calls = 0;
  {
    os::TermWatch watch([&] { ++calls; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(calls, 0);  // nothing runs inside the signal
    EXPECT_TRUE(runUntil([&] { return calls == 1; }));
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(runUntil([&] { return calls == 2; }));
    EXPECT_EQ(vix::testing::errorNumberOf([] { os::TermWatch second([] {}); }), 5);
  }
  // Gone with the watch: a new one can be installed.
  os::TermWatch again([] {});
}
