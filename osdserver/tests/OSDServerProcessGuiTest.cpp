// VixOSDServer as a process: the quit request and the idle hour at its ticks (on the test
// clock), one instance per user, SIGTERM.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/os/InstanceLock.h"
#include "testing/OSDServerRun.h"
#include "testing/TermSignal.h"

using namespace vix;

using namespace vix::testing;

namespace {

const std::string kNow = "2026-12-15 10:00:00";

bool exists(const std::string& pPath) {
  struct stat info {};
  return ::lstat(pPath.c_str(), &info) == 0;
}

// Waits until the server has ticked pMore more times than now, or has ended.
void waitForTicks(ServerEnvironment& prRun, ServerProcess& prServer, size_t pMore) {
  const size_t target = prRun.ticks().size() + pMore;
  waitFor(kServerBound, [&] { return prServer.ended() || prRun.ticks().size() >= target; });
}

// The server has ended by itself and stopped its engine on the way.
void expectEndedInOrder(ServerEnvironment& prRun, ServerProcess& prServer) {
  ASSERT_TRUE(prServer.waitForEnd());
  EXPECT_EQ(prServer.exitCode(), 0);
  EXPECT_FALSE(exists(prRun.socket())) << "the engine's socket is gone";
}

void stopRunningServer(ServerEnvironment& prRun, ServerProcess& prServer) {
  ASSERT_FALSE(prServer.ended()) << "the server should still run";
  prServer.terminate();
  expectEndedInOrder(prRun, prServer);
}

struct QuitCase {
  const char* name;
  const char16_t* request;
  bool ends;
};

void PrintTo(const QuitCase& pCase, std::ostream* pOut) {
  *pOut << pCase.name;
}

const QuitCase kQuitCases[] = {
    {"NineSecondsOld", u"2026-12-15 09:59:51", true},
    {"TenSecondsOld", u"2026-12-15 09:59:50", false},
    {"NineSecondsAhead", u"2026-12-15 10:00:09", true},
    {"TenSecondsAhead", u"2026-12-15 10:00:10", false},
    {"SameSecond", u"2026-12-15 10:00:00", true},
    {"Yesterday", u"2026-12-14 10:00:00", false},
    {"NoDate", u"kein Datum", false},
    {"Empty", u"", false},
};

}  // namespace

class OSDServerQuitGui : public ::testing::TestWithParam<QuitCase> {};

TEST_P(OSDServerQuitGui, QuitRequestAtTheNextTick) {
  const QuitCase& c = GetParam();
  ServerEnvironment run;
  run.useTestClock(kNow, 1000);
  ServerProcess server;
  waitForTicks(run, server, 1);
  ASSERT_FALSE(server.ended()) << "the server runs before any quit request";
  ASSERT_TRUE(exists(run.socket())) << "the engine listens";

  ServerEnvironment::storeUser(u"Software\\Morvane\\Config\\QuitNow", c.request);
  waitForTicks(run, server, 2);
  if (c.ends) {
    expectEndedInOrder(run, server);
  } else {
    EXPECT_EQ(run.ticks().back(), "0") << "the idle check still runs";
    stopRunningServer(run, server);
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, OSDServerQuitGui, ::testing::ValuesIn(kQuitCases),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

TEST(OSDServerIdleGui, AnHourIdleKeepsItMoreEndsIt) {
  ServerEnvironment run;
  run.useTestClock(kNow, 1000);
  ServerProcess server;
  waitForTicks(run, server, 1);
  ASSERT_FALSE(server.ended());
  EXPECT_EQ(run.ticks().back(), "0") << "a new engine is not idle";

  const struct {
    double seconds;
    const char* caption;
  } steps[] = {{1042.7, "42"}, {4600, "3600"}};
  for (const auto& step : steps) {
    run.setClock(kNow, step.seconds);
    waitForTicks(run, server, 2);
    ASSERT_FALSE(server.ended()) << step.seconds;
    EXPECT_EQ(run.ticks().back(), step.caption);
  }
  run.setClock(kNow, 4600.5);
  expectEndedInOrder(run, server);
}

TEST(OSDServerInstanceGui, SecondInstanceEndsAtOnceFirstKeepsRunning) {
  ServerEnvironment run;
  run.useTestClock(kNow, 1000);
  ServerProcess first;
  waitForTicks(run, first, 1);
  ASSERT_FALSE(first.ended());

  ServerProcess second({"/DEV"});
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(exists(run.socket())) << "the first engine's socket is left alone";
  waitForTicks(run, first, 2);
  stopRunningServer(run, first);

  // Once the first has gone, a new start runs.
  ServerProcess third;
  waitForTicks(run, third, 1);
  stopRunningServer(run, third);
}

// A service manager or a logout may send SIGTERM at any moment: from the program's first line
// on, it ends the program in order, as it does once the program runs.
TEST(OSDServerProcessGui, SigtermAtAnyMomentOfTheStartEndsInOrder) {
  ServerEnvironment run;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ServerProcess server;
    ASSERT_TRUE(waitFor(kServerBound, [&] { return server.ended() || takesChargeOfTerm(server.pid()); }));
    pauseForRound(round);
    server.terminate();
    expectEndedInOrder(run, server);
    os::InstanceLock lock;
    EXPECT_TRUE(lock.acquire(std::getenv("XDG_RUNTIME_DIR"), "VixOSDServer")) << "the instance lock is free";
  }
}
