// LumScreenServer with a capability of its own (as the package installs it), started by
// another account that names a plugin folder of its own: Qt never looks there. The same
// program without the capability does, which shows what the look would reveal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testing/ChildProcess.h"
#include "testing/OtherUser.h"
#include "testing/TestFiles.h"

namespace fs = std::filesystem;
using vix::testing::ChildProcess;

namespace {

constexpr char kSetcap[] = "/usr/sbin/setcap";

// The standard error of pProgram run as user B with the caller's plugin variables on the test's
// X display: Qt says where it looks for plugins (QT_DEBUG_PLUGINS) as it starts. The server
// serves on loopback only, and is ended after the bound where it still runs.
std::string startedByUserB(const std::string& pProgram, const std::string& pPlanted) {
  ChildProcess::Options options;
  options.arguments = {"--reuid=" + std::to_string(vix::testing::kUserB),
                       "--regid=" + std::to_string(vix::testing::kUserB), "--clear-groups", pProgram,
                       "SERVER"};
  options.environment = {{"PATH", "/usr/bin:/bin"},
                         {"QT_DEBUG_PLUGINS", "1"},
                         {"QT_PLUGIN_PATH", pPlanted},
                         {"QT_QPA_PLATFORM_PLUGIN_PATH", pPlanted + "/platforms"},
                         {"QT_STYLE_OVERRIDE", "planted"},
                         {"QT_QPA_PLATFORM", "planted"},
                         {"VIX_REGISTRY_DIR", pPlanted + "/registry"},
                         {"DISPLAY", std::getenv("DISPLAY")},
                         {"VIX_SCREENSERVER_ADDRESS", "127.0.0.1"},
                         {"VIX_SCREENSERVER_UDP_PORT", "0"},
                         {"VIX_SCREENSERVER_CLIENT_UDP_PORT", "0"},
                         {"ASAN_OPTIONS", "detect_leaks=0"}};
  options.ownEnvironmentOnly = true;
  options.folder = fs::path(pProgram).parent_path().string();
  options.input = ChildProcess::Stream::Null;
  options.output = ChildProcess::Stream::Null;
  options.errors = ChildProcess::Stream::Pipe;
  ChildProcess child("/usr/bin/setpriv", options);
  child.collect(std::chrono::seconds(10));
  return child.errors();
}

TEST(SecureExecutionX11, WithTheCapabilityQtLoadsNothingFromTheCallersFolders) {
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to give the program a capability";
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the X display of the X11 tests";
  if (::access(kSetcap, X_OK) != 0) GTEST_SKIP() << "no " << kSetcap << " (libcap2-bin)";
  vix::testing::ScratchFolder scratch("vix-secure-execution");
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const std::string planted = scratch.at("planted");
  fs::create_directories(planted + "/platforms");
  fs::create_directories(planted + "/registry");
  ASSERT_EQ(::chown((planted + "/registry").c_str(), vix::testing::kUserB, vix::testing::kUserB), 0);
  const std::string capable = scratch.at("LumScreenServer");
  const std::string plain = scratch.at("Plain");
  fs::copy_file(VIX_BIN_DIR "/LumScreenServer", capable);
  fs::copy_file(VIX_BIN_DIR "/LumScreenServer", plain);
  ChildProcess setcap(kSetcap, {"cap_net_bind_service+ep", capable});
  ASSERT_TRUE(setcap.reap(std::chrono::seconds(30)));
  if (setcap.exitCode() != 0) GTEST_SKIP() << "this file system keeps no file capabilities";

  const std::string secure = startedByUserB(capable, planted);
  EXPECT_NE(secure.find("LumScreenServer: runs with gained rights and ignores QT_PLUGIN_PATH, "
                        "QT_QPA_PLATFORM_PLUGIN_PATH, QT_STYLE_OVERRIDE, QT_QPA_PLATFORM\n"),
            std::string::npos)
      << secure;
  EXPECT_NE(secure.find("checking directory path"), std::string::npos) << "Qt said nothing of its plugins";
  EXPECT_EQ(secure.find(planted), std::string::npos) << secure;

  const std::string ordinary = startedByUserB(plain, planted);
  EXPECT_EQ(ordinary.find("gained rights"), std::string::npos) << ordinary;
  EXPECT_NE(ordinary.find("checking directory path \"" + planted + "/platforms\""), std::string::npos)
      << ordinary;
}

}  // namespace
