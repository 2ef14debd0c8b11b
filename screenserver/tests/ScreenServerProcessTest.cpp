// LumScreenServer as a process on 127.0.0.1: a program folder, registry and runtime folder of
// the test's own, the web server on a free port, the second-instance question and the mode
// choice answered by dialog scripts, and the end through SIGTERM.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "corelib/cls_Registry.h"
#include "platform/httpserver/tests/RawClient.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/tests/TestFiles.h"
#include "suite/core/cls_CoreRegistry.h"

using namespace vix;
using namespace vix::testing;

namespace {

namespace fs = std::filesystem;
// One bound for every wait in these tests: the start until the server answers, and the end after
// SIGTERM.
constexpr auto kBound = std::chrono::seconds(30);

// A port of 127.0.0.1 that was free a moment ago.
uint16_t freePort() {
  // Binding to port 0 lets the kernel pick a free loopback port, which getsockname then reads
  // back. The socket is closed again so that the program can bind that port itself. If any step
  // fails, the port stays 0, which SetUp refuses.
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

// One started program; killed at the end of the object if it still runs.
class Program {
 public:
  // Starts the program with its own folder as working folder; the pid is all the object keeps.
  Program(const std::vector<Text>& pArguments, const std::string& pFolder)
      : pid_(startProgram(VIX_BIN_DIR "/LumScreenServer", pArguments, pFolder)) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // A program still running at the end of a test is killed and reaped, so that it holds no port or
  // instance lock into the next test.
  ~Program() {
    if (!ended()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // waitpid reports an end only once, so the result is cached in ended_ and exit_. An end by
  // signal is stored as 128 plus its number, e.g. 143 for SIGTERM, so an exit code of 0 after
  // terminate() means the program handled SIGTERM and left main itself.
  bool ended() {
    if (ended_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  bool waitForEnd() {
    return waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kBound), [this] { return ended(); });
  }
  // Stays -1 until ended() has seen the end.
  int exitCode() const { return exit_; }
  void terminate() { ::kill(pid_, SIGTERM); }

 private:
  pid_t pid_;
  bool ended_ = false;
  int exit_ = -1;
};

class ScreenServerProcessNet : public ::testing::Test {
 protected:
  // Each test gets its own registry, runtime folder and program folder, with WebInit and the two
  // images copied in. UDP ports of 0 and the offscreen platform keep parallel runs apart and need
  // no display.
  void SetUp() override {
    fs::create_directories(folder_.at("registry"));
    fs::create_directories(folder_.at("runtime"));
    ::chmod(folder_.at("runtime").c_str(), 0700);
    fs::create_directories(folder_.at("root/gfx"));
    fs::copy(VIX_SCREENSERVER_WEBINIT, folder_.at("root/WebInit"), fs::copy_options::recursive);
    for (const char* name : {"logo.jpg", "blackout.jpg"})
      fs::copy_file(std::string(VIX_SCREENSERVER_GFX) + "/" + name, folder_.at("root/gfx/") + name);
    env_.set("VIX_REGISTRY_DIR", folder_.at("registry"));
    env_.set("XDG_RUNTIME_DIR", folder_.at("runtime"));
    env_.set("QT_QPA_PLATFORM", "offscreen");
    env_.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
    env_.set("VIX_SCREENSERVER_UDP_PORT", "0");
    env_.set("VIX_SCREENSERVER_CLIENT_UDP_PORT", "0");
    // Dialog scripts left in the environment from outside would answer this test's dialogs;
    // script() sets them where a test needs them.
    env_.unset("VIX_DIALOG_SCRIPT");
    env_.unset("VIX_DIALOG_LOG");
    port_ = freePort();
    ASSERT_NE(port_, 0);
    // The environment is set before the reset, so the port is stored under the test's registry
    // folder. The reset after the store leaves no registry state cached in the test process.
    registry::Registry::resetInstance();
    CORE().REGISTRY().STORELONG(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                                port_);
    registry::Registry::resetInstance();
  }
  void TearDown() override { registry::Registry::resetInstance(); }

  std::unique_ptr<Program> start(const std::vector<Text>& pArguments) {
    return std::make_unique<Program>(pArguments, folder_.at("root"));
  }
  // Answers for the next programs started, and the log of what they showed.
  void script(const std::string& pLines) {
    std::ofstream(folder_.at("script.txt")) << pLines;
    env_.set("VIX_DIALOG_SCRIPT", folder_.at("script.txt"));
    env_.set("VIX_DIALOG_LOG", folder_.at("dialogs.log"));
  }
  std::string dialogs() const { return readFile(folder_.at("dialogs.log")); }

  // True once the web server answers within the bound (or the program ended first: false).
  bool serving(Program& prProgram) {
    return waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kBound),
                   [&] {
                     if (prProgram.ended()) return true;
                     httpserver::testing::RawClient client(port_);
                     return client.connected();
                   }) &&
           !prProgram.ended();
  }

  // Gives nullopt when the request cannot be sent at all.
  std::optional<httpserver::testing::Reply> get(const std::string& pPath) {
    httpserver::testing::RawClient client(port_);
    if (!client.send("GET " + pPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) return std::nullopt;
    return client.reply();
  }

  ScratchFolder folder_{"vix-lumprocess"};
  EnvironmentScope env_;
  uint16_t port_ = 0;
};

TEST_F(ScreenServerProcessNet, ServerModeServesOnLoopbackAndEndsOnSigterm) {
  auto program = start({u"SERVER"});
  ASSERT_TRUE(serving(*program));
  const auto reply = get("/screenserver/screenshot.jpg");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->header("Content-Type"), "image/jpeg");
  EXPECT_TRUE(fs::is_directory(folder_.at("root/web")));

  program->terminate();
  ASSERT_TRUE(program->waitForEnd());
  EXPECT_EQ(program->exitCode(), 0);
  // After the end, a refused connection shows that the listening socket is gone with the program.
  httpserver::testing::RawClient after(port_);
  EXPECT_FALSE(after.connected());
}

TEST_F(ScreenServerProcessNet, ASecondStartAsksAndNoEndsItAtOnce) {
  auto first = start({u"SERVER"});
  ASSERT_TRUE(serving(*first));

  // The second start finds the instance lock held, and the script answers its question with No.
  script("frm_UIQuestion click but_No\n");
  auto second = start({u"CLIENT"});
  ASSERT_TRUE(second->waitForEnd());
  EXPECT_EQ(second->exitCode(), 0);
  const std::string log = dialogs();
  EXPECT_NE(log.find("frm_UIQuestion\t\tDie Software läuft bereits. Trotzdem erneut starten?\tclick but_No"),
            std::string::npos)
      << log;
  // Exactly one dialog line: the question, and no mode choice after it.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

  EXPECT_FALSE(first->ended());
  EXPECT_TRUE(get("/screenserver/screenshot.jpg"));
  first->terminate();
  ASSERT_TRUE(first->waitForEnd());
  EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(ScreenServerProcessNet, AskCancelledEndsBeforeAnyMode) {
  script("frm_UIChoice click but_Cancel\n");
  auto program = start({u"ASK"});
  ASSERT_TRUE(program->waitForEnd());
  EXPECT_EQ(program->exitCode(), 0);
  const std::string log = dialogs();
  // rfind at 0 checks that the log starts with the mode choice.
  EXPECT_EQ(log.rfind("frm_UIChoice\tLum ScreenServer Modus\t", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  // No server was started: its web folder was never made.
  EXPECT_FALSE(fs::exists(folder_.at("root/web")));
}

TEST_F(ScreenServerProcessNet, AskAnsweredServerServes) {
  script("frm_UIChoice select lst_Choice Server; click but_OK\n");
  auto program = start({u"ASK"});
  ASSERT_TRUE(serving(*program));
  EXPECT_TRUE(get("/screenserver/screenshot.jpg"));
  program->terminate();
  ASSERT_TRUE(program->waitForEnd());
  EXPECT_EQ(program->exitCode(), 0);
}

TEST_F(ScreenServerProcessNet, ClientModeRunsUntilSigterm) {
  auto program = start({u"CLIENT"});
  // The result is ignored on purpose: this is a pause of 1.5 s, after which client mode must still
  // be running.
  waitFor(std::chrono::milliseconds(1500), [&] { return program->ended(); });
  ASSERT_FALSE(program->ended());
  // Client mode serves nothing.
  httpserver::testing::RawClient client(port_);
  EXPECT_FALSE(client.connected());
  program->terminate();
  ASSERT_TRUE(program->waitForEnd());
  EXPECT_EQ(program->exitCode(), 0);
}

}  // namespace
