// LumScreenServer in the example suite: placed below Apps\ScreenServer\Bin\ with the folders
// it reads from its program folder, and running from there in server mode on 127.0.0.1.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "corelib/cls_Registry.h"
#include "examples/app/tests/SuiteRun.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/tests/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

// True when something listens on the port of 127.0.0.1.
bool listening(uint16_t pPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(pPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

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
  if (fs::exists(VIX_BIN_DIR "/LumScreenClient"))
    EXPECT_TRUE(fs::is_regular_file(suite.at("Apps/ScreenClient/Bin/LumScreenClient.exe")));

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
  const uint16_t port = freePort();
  ASSERT_NE(port, 0);
  registry::Registry::resetInstance();
  REGISTRY().STORE().LONGVAL(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                             port);
  registry::Registry::resetInstance();

  const pid_t program = startProgram(bin + "/LumScreenServer.exe", {u"SERVER"}, bin);
  int status = 0;
  bool ended = false;
  const bool serving = waitFor(std::chrono::seconds(30), [&] {
    ended = ::waitpid(program, &status, WNOHANG) == program;
    return ended || listening(port);
  });
  EXPECT_TRUE(serving && !ended);
  EXPECT_TRUE(fs::is_directory(bin + "/web")) << "the web folder is built in the program folder";
  if (!ended) {
    ::kill(program, SIGTERM);
    ended =
        waitFor(std::chrono::seconds(30), [&] { return ::waitpid(program, &status, WNOHANG) == program; });
    if (!ended) {
      ::kill(program, SIGKILL);
      ::waitpid(program, &status, 0);
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
