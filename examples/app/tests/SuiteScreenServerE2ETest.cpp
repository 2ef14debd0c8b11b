// LumScreenServer in the example suite: placed below Apps\ScreenServer\Bin\ with the folders
// it reads from its program folder, and running from there in server mode on 127.0.0.1.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "testing/ScreenServerRun.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

// Assembles an example suite in a scratch folder, checks that the server's files were placed in
// its program folder, then starts it and requires it to listen on the chosen port until terminated
// with exit code 0.
TEST(SuiteScreenServerE2E, PlacedWithItsFoldersAndRunsFromThere) {
  ScratchFolder scratch("vix-suite-screenserver");
  const ExampleSuite suite(scratch.at("suite"));
  const std::string bin = suite.at("Apps/ScreenServer/Bin");
  ASSERT_TRUE(fs::is_regular_file(bin + "/LumScreenServer.exe"));
  EXPECT_EQ(::access((bin + "/LumScreenServer.exe").c_str(), X_OK), 0);
  EXPECT_TRUE(fs::is_regular_file(bin + "/gfx/logo.jpg"));
  EXPECT_TRUE(fs::is_regular_file(bin + "/gfx/blackout.jpg"));
  ASSERT_TRUE(fs::is_directory(bin + "/WebInit"));
  EXPECT_FALSE(fs::is_empty(bin + "/WebInit"));
  // The client's placement is checked only when the build folder holds a client binary.
  if (fs::exists(VIX_BIN_DIR "/LumScreenClient")) {
    EXPECT_TRUE(fs::is_regular_file(suite.at("Apps/ScreenClient/Bin/LumScreenClient.exe")));
  }

  EnvironmentScope env;
  fs::create_directories(scratch.at("registry"));
  fs::create_directories(scratch.at("runtime"));
  ::chmod(scratch.at("runtime").c_str(), 0700);
  env.set("VIX_REGISTRY_DIR", scratch.at("registry"));
  env.set("XDG_RUNTIME_DIR", scratch.at("runtime"));
  env.set("QT_QPA_PLATFORM", "offscreen");
  env.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
  env.set("VIX_SCREENSERVER_UDP_PORT", "0");
  env.unset("VIX_DIALOG_SCRIPT");
  const uint16_t port = freeLoopbackPort();
  ASSERT_NE(port, 0);
  // Resetting the instance before and after the write makes the port go through a fresh instance
  // after VIX_REGISTRY_DIR was set.
  registry::Registry::resetInstance();
  REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                             port);
  registry::Registry::resetInstance();

  ScreenServerProcess program(bin + "/LumScreenServer.exe", {u"SERVER"}, bin);
  // The wait stops as soon as the program ends or the port listens, within kBound; the trailing
  // check on ended() then tells a listening server from an early exit.
  const bool serving =
      waitFor(ScreenServerProcess::kBound, [&] { return program.ended() || listening(port); }) &&
      !program.ended();
  EXPECT_TRUE(serving);
  EXPECT_TRUE(fs::is_directory(bin + "/web")) << "the web folder is built in the program folder";
  program.terminate();
  // The exit code is read only after the end was confirmed, so a failed wait stops the test here.
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
