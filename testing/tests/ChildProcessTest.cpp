// The test tools' child process: exit codes and signals, the environment it gets, its piped
// output, and that every wait ends within its bound.
#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;
using vix::testing::ChildProcess;

namespace {

// The tests' own child program (testing/tests/helper), which takes its steps as arguments.
const std::string kHelper = std::string(VIX_BIN_DIR) + "/vix_child_helper";

// Input from null and both outputs piped, so collect, output and errors have streams to read and
// the child never waits on the test's input.
ChildProcess::Options piped(std::vector<std::string> pArguments) {
  ChildProcess::Options o;
  o.arguments = std::move(pArguments);
  o.input = ChildProcess::Stream::Null;
  o.output = ChildProcess::Stream::Pipe;
  o.errors = ChildProcess::Stream::Pipe;
  return o;
}

// While a child runs its exit code reads -1, and a short wait returns false without ending it.
TEST(ChildProcess, ExitCodesAreKeptAndNothingWaitsWhileItRuns) {
  ChildProcess fails("/bin/false", std::vector<std::string>{});
  ASSERT_TRUE(fails.waitForEnd(10s));
  EXPECT_EQ(fails.exitCode(), 1);
  EXPECT_FALSE(fails.signalled());

  ChildProcess sleeper("/bin/sleep", std::vector<std::string>{"30"});
  EXPECT_FALSE(sleeper.ended());
  EXPECT_EQ(sleeper.exitCode(), -1);
  EXPECT_FALSE(sleeper.waitForEnd(50ms));
  // SIGTERM ends it: 128 + 15.
  EXPECT_EQ(sleeper.stop(10s), 143);
  EXPECT_TRUE(sleeper.signalled());
}

TEST(ChildProcess, OneThatIgnoresTerminationIsKilledAfterTheBound) {
  // Waiting for "ready" first means the child is already ignoring SIGTERM when stop sends it.
  ChildProcess stubborn(kHelper, piped({"ignore-term", "out", "ready", "sleep", "30"}));
  ASSERT_EQ(stubborn.line(10s), "ready");
  const auto started = std::chrono::steady_clock::now();
  // The expected 124 shows the bound passed and the child was killed; the 20 s check keeps a slow
  // stop from going unnoticed.
  EXPECT_EQ(stubborn.stop(300ms), 124);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  EXPECT_TRUE(stubborn.ended());
}

TEST(ChildProcess, OutputAndErrorsAreCollectedApart) {
  // The helper runs its steps in order: "out" and "err" print to their streams, "exit" sets the
  // code.
  ChildProcess child(kHelper, piped({"out", "out", "err", "err", "exit", "3"}));
  EXPECT_TRUE(child.collect(10s));
  EXPECT_EQ(child.output(), "out\n");
  EXPECT_EQ(child.errors(), "err\n");
  EXPECT_EQ(child.exitCode(), 3);
}

// Further descriptors reach the child under their numbers, whatever numbers ours have.
TEST(ChildProcess, DescriptorsAreHandedOverUnderTheirNumbers) {
  int first[2], second[2];
  // Every end is close-on-exec, so a write end can reach the child only through the descriptors
  // mapping.
  ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(second, O_CLOEXEC), 0);
  ChildProcess::Options o = piped({"fd", "3", "to three", "fd", "4", "to four"});
  o.descriptors = {{first[1], 3}, {second[1], 4}};
  {
    ChildProcess child(kHelper, o);
    EXPECT_TRUE(child.collect(10s));
    EXPECT_EQ(child.exitCode(), 0) << child.errors();
  }
  ::close(first[1]);
  ::close(second[1]);
  const auto all = [](int fd) {
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
  };
  EXPECT_EQ(all(first[0]), "to three\n");
  EXPECT_EQ(all(second[0]), "to four\n");
}

TEST(ChildProcess, CollectKillsAChildThatOverstaysTheBound) {
  ChildProcess child(kHelper, piped({"out", "early", "sleep", "30"}));
  // A collect cut short by its bound still keeps the output written before the kill.
  EXPECT_FALSE(child.collect(300ms));
  EXPECT_TRUE(child.ended());
  EXPECT_EQ(child.output(), "early\n");
}

TEST(ChildProcess, EnvironmentIsChangedForTheChildAlone) {
  ::setenv("VIX_CHILD_TEST_KEPT", "kept", 1);
  ChildProcess::Options o = piped({"env", "VIX_CHILD_TEST_SET", "VIX_CHILD_TEST_KEPT"});
  o.environment = {{"VIX_CHILD_TEST_SET", "set"}};
  ChildProcess overlaid(kHelper, o);
  ASSERT_TRUE(overlaid.collect(10s));
  EXPECT_EQ(overlaid.output(), "set/kept\n");
  // The overlay reaches only the child; the test's environment stays without that variable.
  EXPECT_EQ(std::getenv("VIX_CHILD_TEST_SET"), nullptr);

  // With only its own variables the child no longer inherits VIX_CHILD_TEST_KEPT, hence the empty
  // part after the slash.
  o.ownEnvironmentOnly = true;
  ChildProcess alone(kHelper, o);
  ASSERT_TRUE(alone.collect(10s));
  EXPECT_EQ(alone.output(), "set/\n");
  ::unsetenv("VIX_CHILD_TEST_KEPT");
}

TEST(ChildProcess, LinesComeOneByOneAndAQuietChildGivesNone) {
  ChildProcess::Options o;
  // Only input and output are piped; "read" makes the child wait for its input.
  o.arguments = {"out", "first", "out", "second", "read"};
  o.input = ChildProcess::Stream::Pipe;
  o.output = ChildProcess::Stream::Pipe;
  ChildProcess child(kHelper, o);
  EXPECT_EQ(child.line(10s), "first");
  EXPECT_EQ(child.line(10s), "second");
  // It waits for its input now: no line within the bound.
  EXPECT_EQ(child.line(100ms), "");
  child.closeInput();
  // After input ends with nothing written, the child reports "got " followed by nothing.
  EXPECT_EQ(child.line(10s), "got ");
  EXPECT_TRUE(child.waitForEnd(10s));
}

TEST(ChildProcess, FolderIsItsCurrentFolder) {
  ChildProcess::Options o = piped({});
  o.folder = "/";
  ChildProcess child("/bin/pwd", o);
  ASSERT_TRUE(child.collect(10s));
  EXPECT_EQ(child.output(), "/\n");
}

TEST(ChildProcess, AProgramThatCannotStartRaises) {
  // A program that cannot be run and a working folder that does not exist both raise
  // std::runtime_error.
  EXPECT_THROW(ChildProcess("/nonexistent/program", std::vector<std::string>{}), std::runtime_error);
  ChildProcess::Options o;
  o.folder = "/nonexistent/folder";
  EXPECT_THROW(ChildProcess("/bin/true", o), std::runtime_error);
}

}  // namespace
