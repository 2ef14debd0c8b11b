// scripts/suite-env: a command run with `make run`'s settings, in a build folder of the test's
// own whose release/bin is this build's program folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/RunProcess.h"
#include "testing/TestFiles.h"

using namespace vix::testing;
using vix::testing::ProcessResult;
using vix::testing::runProcess;
namespace fs = std::filesystem;

namespace {

class SuiteEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(build_ + "/release");
    // Pointing release/bin at this build's program folder lets the script's lookups under
    // VIX_BUILD_DIR find the freshly built programs without copying them.
    fs::create_directory_symlink(VIX_BIN_DIR, build_ + "/release/bin");
  }
  ProcessResult run(const std::vector<std::string>& pCommand) {
    std::vector<std::string> args = {VIX_SOURCE_DIR "/scripts/suite-env"};
    args.insert(args.end(), pCommand.begin(), pCommand.end());
    // PATH is cut down to the system folders so the PATH check below shows exactly what the script
    // puts in front, here build_/release/bin.
    return runProcess("/bin/bash", args, {{"VIX_BUILD_DIR", build_}, {"PATH", "/usr/bin:/bin"}});
  }
  // Runs env through the script and parses its output; if the run fails, the failure is recorded
  // and whatever was parsed is still returned.
  std::map<std::string, std::string> environment() {
    const ProcessResult r = run({"/usr/bin/env"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> values;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t equals = line.find('=');
      // Splits only at the first '=', so "A=b=c" gives A mapped to "b=c"; lines without '=' are
      // dropped.
      if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
  }

  ScratchFolder scratch_{"vix-suite-env"};
  // build_ is declared after scratch_ and run_ after build_, so each initialiser reads a member
  // that is already set.
  const std::string build_ = scratch_.at("build");
  const std::string run_ = build_ + "/run";
};

TEST_F(SuiteEnv, SetsEveryFolderBelowTheBuildsRunFolder) {
  auto env = environment();
  const std::map<std::string, std::string> expected = {{"VIX_REGISTRY_DIR", run_ + "/registry"},
                                                       {"XDG_DATA_HOME", run_ + "/data"},
                                                       {"XDG_CONFIG_HOME", run_ + "/config"},
                                                       {"XDG_CACHE_HOME", run_ + "/cache"},
                                                       {"XDG_RUNTIME_DIR", run_ + "/runtime"},
                                                       {"TEMP", run_ + "/temp"},
                                                       {"VIX_WINROOT", run_ + "/windows"},
                                                       {"MORVANE", build_ + "/suite"},
                                                       {"PATH", build_ + "/release/bin:/usr/bin:/bin"}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(env[name], value);
    // PATH is a list of folders and MORVANE is only checked as a value, so neither is expected to
    // exist as a folder.
    if (name != "PATH" && name != "MORVANE") {
      EXPECT_TRUE(fs::is_directory(value));
    }
  }
  EXPECT_TRUE(fs::is_directory(run_ + "/windows/System32"));
  struct stat runtime {};
  ASSERT_EQ(::stat((run_ + "/runtime").c_str(), &runtime), 0);
  // The 07777 mask drops the file-type bits and keeps permission, setuid, setgid and sticky bits,
  // so any extra bit also fails the check.
  EXPECT_EQ(runtime.st_mode & 07777, 0700u);
  EXPECT_EQ(readFile(run_ + "/config/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"" + run_ + "/Desktop\"\nXDG_PICTURES_DIR=\"" + run_ + "/Pictures\"\n");
  EXPECT_TRUE(fs::is_directory(run_ + "/Desktop"));
  EXPECT_TRUE(fs::is_directory(run_ + "/Pictures"));

  // A runtime folder left open by hand is made private again.
  ASSERT_EQ(::chmod((run_ + "/runtime").c_str(), 0755), 0);
  // The second run is made only so the script fixes the mode again; its parsed result is not
  // needed.
  environment();
  ASSERT_EQ(::stat((run_ + "/runtime").c_str(), &runtime), 0);
  EXPECT_EQ(runtime.st_mode & 07777, 0700u);
}

TEST_F(SuiteEnv, FindsTheBuildsProgramsByNameAndKeepsTheirExitCode) {
  // vixreg is named without a path, so it is found through the release/bin entry that the script
  // puts on PATH.
  ProcessResult r = run({"vixreg", "add", "HKCU\\Software\\Morvane\\Config", "/v", "Probe", "/d", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(run_ + "/registry/user.db"));
  r = run({"vixreg", "query", "HKCU\\Software\\Morvane\\Config", "/v", "Probe"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "HKEY_CURRENT_USER\\Software\\Morvane\\Config\n    Probe    REG_SZ    1\n\n");
  r = run({"vixreg", "query", "HKCU\\Software\\Morvane\\Missing"});
  // Exit code 1 from vixreg for a missing key must come back unchanged through the script.
  EXPECT_EQ(r.status, 1);

  r = run({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "usage: scripts/suite-env COMMAND [ARGUMENT...]\n");
}

// Sessions, tests and a user's shells may start it at the same moment: each run writes the user
// folders through a temporary of its own, so none fails for another and none leaves one behind.
TEST_F(SuiteEnv, ManyRunsAtOnceAllRunTheirCommand) {
  // Under bash -c, "$0" is the first argument after the script text, here the suite-env path; the
  // script prints how many of its 20 background runs failed.
  const std::string script =
      "for i in $(seq 20); do bash \"$0\" /bin/true & done; failed=0; "
      "for job in $(jobs -p); do wait $job || failed=$((failed + 1)); done; echo $failed";
  const ProcessResult r = runProcess("/bin/bash", {"-c", script, VIX_SOURCE_DIR "/scripts/suite-env"},
                                     {{"VIX_BUILD_DIR", build_}, {"PATH", "/usr/bin:/bin"}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n") << r.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(run_ + "/config")) left.push_back(entry.path().filename());
  // Only the finished file may remain in the config folder, so no per-run temporary is left
  // behind.
  EXPECT_EQ(left, std::vector<std::string>{"user-dirs.dirs"});
}

}  // namespace
