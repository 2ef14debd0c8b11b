#include "platform/os/TermWatch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/runtime/Error.h"
#include "testing/RunProcess.h"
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

// A program holds SIGTERM from its first line: one that comes before the watch stands waits
// for it and runs its handler, and one that comes after the watch has gone (while the program
// ends) no longer kills it.
TEST(TermWatch, ASignalHeldBackFromTheStartWaitsForTheWatch) {
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    os::holdTermUntilWatched();
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(4);
    // The parent's SIGTERM is pending now.
    application();
    int code = 3;
    {
      os::TermWatch watch([&] { code = 0; });
      runUntil([&] { return code == 0; });
    }
    ::kill(::getpid(), SIGTERM);
    ::_exit(code);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  EXPECT_EQ(vix::testing::waitBounded(child, std::chrono::seconds(30)), 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}
