#include "platform/winpath/ProcessStart.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/runtime/Pump.h"
#include "platform/winpath/CommandLine.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::errorNumberOf;
using vix::testing::readFile;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// A scratch folder that is the current folder while the test runs, with PATH kept.
class ProcessTree : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    fs::current_path(scratch_.path());
    const char* path = getenv("PATH");
    oldPath_ = path ? path : "";
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    setenv("PATH", oldPath_.c_str(), 1);
  }
  std::string script(const std::string& relative, const std::string& body, bool executable = true) {
    const std::string path = scratch_.at(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  int run(const Text& line) { return waitForExit(startCommandLine(line)); }

  ScratchFolder scratch_{"process"};
  fs::path oldCwd_;
  std::string oldPath_;
};

}  // namespace

TEST_F(ProcessTree, ExitCodesAndSignals) {
  EXPECT_EQ(run(u"sh -c \"exit 3\""), 3);
  EXPECT_EQ(run(u"/bin/true"), 0);
  EXPECT_EQ(run(u"sh -c \"exit 259\""), 3);  // the low byte is all a Linux child can report
  EXPECT_EQ(run(u"sh -c \"kill -9 $$\""), 128 + SIGKILL);
  EXPECT_EQ(run(u"sh -c \"kill -TERM $$\""), 128 + SIGTERM);
}

TEST_F(ProcessTree, ProgramsAreFoundAsWindowsFindsThem) {
  const std::string here = script("MyTool", "exit 0");
  const std::string exe = script("Helper.exe", "exit 0");
  const std::string sub = script("Bin/Sub Dir/Prog.exe", "exit 0");
  fs::create_directories(scratch_.at("onpath"));
  script("onpath/mytool", "exit 0");  // loses against the current folder's MyTool
  const std::string onlyOnPath = script("onpath/pathonly", "exit 0");
  setenv("PATH", (scratch_.at("onpath") + ":relative:" + oldPath_).c_str(), 1);

  EXPECT_EQ(findProgram(u"mytool"), here);  // the current folder before PATH, without regard to case
  EXPECT_EQ(findProgram(u"helper"), exe);   // ".exe" appended to a name without extension
  EXPECT_EQ(findProgram(u"pathonly"), onlyOnPath);
  const std::string sh = findProgram(u"sh");
  EXPECT_EQ(sh.substr(sh.rfind('/')), "/sh");
  EXPECT_EQ(findProgram(u"bin\\sub dir\\prog"), sub);
  EXPECT_EQ(findProgram(Text(u"Z:") + fromUtf8(sub)), sub);
  EXPECT_EQ(findProgram(fromUtf8(sub)), sub);
}

TEST_F(ProcessTree, AProgramThatCannotStartRaisesAndStartsNothing) {
  script("plain.txt", "touch started", false);
  fs::create_directories(scratch_.at("folder.exe"));
  std::ofstream(scratch_.at("garbage.exe")) << "\x7f"
                                               "ELF not really";
  chmod(scratch_.at("garbage.exe").c_str(), 0755);
  struct Case {
    const char16_t* line;
    int error;
  };
  const Case cases[] = {
      {u"no-such-program-anywhere", 53},
      {u"missing\\prog.exe arg", 53},
      {u"folder", 53},  // a folder is no program
      {u"plain.txt", 70},
      {u"garbage.exe", 70},
      {u"", 5},
      {u"   ", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorNumberOf([&] { startCommandLine(c.line); }), c.error) << toUtf8(c.line);
  }
  EXPECT_FALSE(fs::exists(scratch_.at("started")));
  EXPECT_EQ(errorNumberOf([&] { startProgram("/bin/true", {}, scratch_.at("no-folder")); }), 76);
}

TEST_F(ProcessTree, EveryArgumentReachesTheChildWholeAndNoShellRunsIt) {
  const std::string echo = script("echo-args", "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"$OUT\"");
  setenv("OUT", scratch_.at("out").c_str(), 1);
  const std::vector<Text> args = {u"two words",
                                  u"quote \" inside",
                                  u"$(touch pwned1)",
                                  u"x; touch pwned2",
                                  u"`touch pwned3` && echo",
                                  u"back\\slash\\",
                                  u""};
  EXPECT_EQ(run(u"echo-args " + joinArguments(args)), 0);
  EXPECT_EQ(
      readFile(scratch_.at("out")),
      "two words|quote \" inside|$(touch pwned1)|x; touch pwned2|`touch pwned3` && echo|back\\slash\\||");
  for (const char* f : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(scratch_.at(f))) << f;
  unsetenv("OUT");
}

TEST_F(ProcessTree, TheWorkingFolderAndTheSignalsOfTheChild) {
  fs::create_directories(scratch_.at("work"));
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  const pid_t pid = startProgram(
      "/bin/sh", {u"-c", u"pwd > where; grep SigIgn /proc/$$/status | cut -f2 > ign"}, scratch_.at("work"));
  sigaction(SIGPIPE, &old, nullptr);
  EXPECT_EQ(waitForExit(pid), 0);
  EXPECT_EQ(readFile(scratch_.at("work/where")), scratch_.at("work") + "\n");
  // Ignored signals of this process are not handed down (the C library keeps 32 and 33 for itself).
  const unsigned long long ignored = std::stoull(readFile(scratch_.at("work/ign")), nullptr, 16);
  EXPECT_EQ(ignored & 0x7fffffffULL, 0u);
}

TEST_F(ProcessTree, EventsRunWhileTheWaitGoesOn) {
  int rounds = 0;
  const PumpHook old = setPumpHook([&] { ++rounds; });
  EXPECT_EQ(run(u"sh -c \"sleep 0.3; exit 4\""), 4);
  setPumpHook(old);
  EXPECT_GT(rounds, 3);
}

// The pump alone collects a released child soon after its end: no further start or wait.
TEST_F(ProcessTree, ReleasedChildIsCollectedByThePumpWithinASecond) {
  const pid_t pid = startProgram("/bin/true", {});
  releaseChild(pid);
  // Ended, still a zombie, or gone once collected.
  const auto state = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '\0';
    return line[line.rfind(')') + 2];
  };
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> zombie;
  Clock::duration longest{};
  const bool gone = waitFor(std::chrono::seconds(30), [&] {
    const char s = state();
    if (s == 'Z') {
      if (!zombie) zombie = Clock::now();
      longest = Clock::now() - *zombie;
    }
    return s == '\0';
  });
  EXPECT_TRUE(gone);
  EXPECT_LT(longest, std::chrono::seconds(1));
}

// A child that a caller waits for is never taken by the reaper, and keeps its exit code.
TEST_F(ProcessTree, AChildWaitedForIsNotReaped) {
  const pid_t released = startProgram("/bin/true", {});
  releaseChild(released);
  const pid_t waited = startProgram("/bin/false", {});
  waitFor(std::chrono::milliseconds(300));
  EXPECT_EQ(waitForExit(waited), 1);
}

TEST_F(ProcessTree, ReleasedChildrenAreCollected) {
  const pid_t pid = startProgram("/bin/true", {});
  releaseChild(pid);
  // Once collected the id no longer names a zombie of ours.
  const bool gone = waitFor(std::chrono::seconds(10), [&] {
    reapReleasedChildren();
    return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
  });
  EXPECT_TRUE(gone);
}

// A child's standard error caught for its caller: its bytes (the first of them when there are
// many), passed on to this process's own standard error all the same, and emptied for the next.
TEST_F(ProcessTree, StandardErrorIsCaughtAndPassedOn) {
  os::CaughtOutput errors;
  ASSERT_GE(errors.fd(), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(waitForExit(startCommandLine(u"sh -c \"echo eins >&2; echo zwei >&2; echo aus; exit 1\"", {},
                                         errors.fd())),
            1);
  EXPECT_EQ(errors.take(), "eins\nzwei\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "eins\nzwei\n");
  EXPECT_EQ(errors.take(), "");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(waitForExit(startCommandLine(u"sh -c \"printf '%10000s' '' | tr ' ' x >&2\"", {}, errors.fd())),
            0);
  EXPECT_EQ(errors.take(100), std::string(100, 'x'));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(10000, 'x'));
}
