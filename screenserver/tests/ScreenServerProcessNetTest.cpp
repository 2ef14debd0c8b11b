// LumScreenServer as a process on 127.0.0.1: a program folder, registry and runtime folder of
// the test's own, the web server on a free port, the second-instance question and the mode
// choice answered by dialog scripts, and the end through SIGTERM.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "corelib/cls_Registry.h"
#include "platform/os/InstanceLock.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Pump.h"
#include "suite/core/CoreRegistry.h"
#include "testing/ConnectionBurst.h"
#include "testing/RawClient.h"
#include "testing/ScreenServerRun.h"
#include "testing/TermSignal.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::testing;

namespace {

namespace fs = std::filesystem;
constexpr auto kBound = ScreenServerProcess::kBound;

class ScreenServerProcessNet : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.at("registry"));
    fs::create_directories(folder_.at("runtime"));
    ::chmod(folder_.at("runtime").c_str(), 0700);
    makeProgramFolder(folder_.at("root"));
    env_.set("VIX_REGISTRY_DIR", folder_.at("registry"));
    env_.set("XDG_RUNTIME_DIR", folder_.at("runtime"));
    env_.set("QT_QPA_PLATFORM", "offscreen");
    env_.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
    env_.set("VIX_SCREENSERVER_UDP_PORT", "0");
    env_.set("VIX_SCREENSERVER_CLIENT_UDP_PORT", "0");
    env_.unset("VIX_DIALOG_SCRIPT");
    env_.unset("VIX_DIALOG_LOG");
    port_ = freeLoopbackPort();
    ASSERT_NE(port_, 0);
    registry::Registry::resetInstance();
    core().registry().storeLong(HKEY_CURRENT_USER, u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\Port",
                                port_);
    registry::Registry::resetInstance();
  }
  void TearDown() override { registry::Registry::resetInstance(); }

  std::unique_ptr<ScreenServerProcess> start(const std::vector<Text>& pArguments) {
    return std::make_unique<ScreenServerProcess>(VIX_BIN_DIR "/LumScreenServer", pArguments,
                                                 folder_.at("root"));
  }
  // Answers for the next programs started, and the log of what they showed.
  void script(const std::string& pLines) {
    std::ofstream(folder_.at("script.txt")) << pLines;
    env_.set("VIX_DIALOG_SCRIPT", folder_.at("script.txt"));
    env_.set("VIX_DIALOG_LOG", folder_.at("dialogs.log"));
  }
  std::string dialogs() const { return readFile(folder_.at("dialogs.log")); }

  // True once the web server answers within the bound (or the program ended first: false).
  bool serving(ScreenServerProcess& prProgram) {
    return waitFor(kBound,
                   [&] {
                     if (prProgram.ended()) return true;
                     vix::testing::RawClient client(port_);
                     return client.connected();
                   }) &&
           !prProgram.ended();
  }

  // A program that has only just started may take a while for its first answer on a busy
  // machine: the same bound as for its start.
  std::optional<vix::testing::Reply> get(const std::string& pPath) {
    vix::testing::RawClient client(port_);
    if (!client.send("GET " + pPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", kBound)) return std::nullopt;
    return client.reply(kBound);
  }

  // A service manager or a logout may send SIGTERM at any moment: from the program's first
  // line on, it ends the program in order, as it does once the program runs. pRound chooses
  // the moment (pauseForRound). One start a test, so that each stays well inside its time on
  // a busy machine.
  void sigtermDuringTheStart(const char16_t* pMode, int pRound) {
    auto program = start({pMode});
    ASSERT_TRUE(waitFor(kBound, [&] { return program->ended() || takesChargeOfTerm(program->pid()); }));
    pauseForRound(pRound);
    program->terminate();
    ASSERT_TRUE(program->waitForEnd());
    EXPECT_EQ(program->exitCode(), 0);
    os::InstanceLock lock;
    EXPECT_TRUE(lock.acquire(folder_.at("runtime"), "LumScreenServer")) << "the instance lock is free";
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
  vix::testing::RawClient after(port_);
  EXPECT_FALSE(after.connected());
}

// 2,000 connections opened at once and dropped without a request: the program answers the
// next request, and its resident size comes back within 50 MB of where it was.
TEST_F(ScreenServerProcessNet, ABurstOfDroppedConnectionsLeavesTheServerAsLargeAsItWas) {
  constexpr size_t kBurst = 2000;
  constexpr long kAllowedGrowthKilobytes = 50 * 1024;
  ASSERT_TRUE(allowDescriptors(kBurst + 512)) << "too few descriptors for the burst";
  auto program = start({u"SERVER"});
  ASSERT_TRUE(serving(*program));
  ASSERT_TRUE(get("/screenserver/screenshot.jpg"));
  const long before = residentKilobytes(program->pid());
  ASSERT_GT(before, 0);

  std::vector<int> burst = openConnections(port_, kBurst);
  ASSERT_EQ(burst.size(), kBurst);
  dropConnections(burst);
  const auto reply = get("/screenserver/screenshot.jpg");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  long now = 0;
  EXPECT_TRUE(waitFor(std::chrono::seconds(10),
                      [&] {
                        now = residentKilobytes(program->pid());
                        return now - before < kAllowedGrowthKilobytes;
                      }))
      << "resident " << before << " kB before the burst, " << now << " kB after it";
  EXPECT_EQ(program->stop(), 0);
}

// Resident sizes are the program's own figures only with the sanitizer's quarantine of freed
// memory kept small; without a sanitizer the setting does nothing.
void smallQuarantine(EnvironmentScope& prEnv) {
  const char* options = std::getenv("ASAN_OPTIONS");
  prEnv.set("ASAN_OPTIONS", std::string(options ? options : "") + (options && *options ? ":" : "") +
                                "quarantine_size_mb=4:thread_local_quarantine_size_kb=256");
}

// Sixty connections from six loopback addresses each hold an upload of 3 MB but its last
// byte, against a budget of 32 MB: ten are taken, every further one is refused at once, the
// program grows by no more than the budget and 64 MB, the live image is still served, and
// the budget is whole again once the holders are gone.
TEST_F(ScreenServerProcessNet, UploadsBeingReceivedStayWithinTheBodyBudget) {
  constexpr size_t kHolders = 60;
  constexpr size_t kUpload = 3 << 20;
  constexpr long kBudgetKilobytes = 32 * 1024;
  env_.set("VIX_SCREENSERVER_BODY_BUDGET", "32");
  smallQuarantine(env_);
  auto program = start({u"SERVER"});
  ASSERT_TRUE(serving(*program));
  ASSERT_TRUE(get("/screenserver/screenshot.jpg"));
  const long before = residentKilobytes(program->pid());
  ASSERT_GT(before, 0);

  const std::string head =
      "POST /send HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
      "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " +
      std::to_string(kUpload) + "\r\n\r\n";
  const std::string partial(kUpload - 1, 'u');
  std::vector<std::unique_ptr<vix::testing::RawClient>> holders;
  size_t refused = 0;
  long largest = before;
  for (size_t i = 0; i < kHolders; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i % 6);
    auto client = std::make_unique<vix::testing::RawClient>(port_, from.c_str());
    ASSERT_TRUE(client->connected()) << from;
    ASSERT_TRUE(client->send(head));
    const auto first = client->reply();
    ASSERT_TRUE(first) << i;
    if (first->status == 503) {
      ++refused;
      EXPECT_TRUE(client->closedByServer());
      continue;
    }
    ASSERT_EQ(first->status, 100) << i;
    ASSERT_TRUE(client->send(partial));
    holders.push_back(std::move(client));
    largest = std::max(largest, residentKilobytes(program->pid()));
  }
  EXPECT_EQ(holders.size(), 10u);
  EXPECT_EQ(refused, kHolders - 10);

  // The server has taken what the holders sent (their next byte would end the upload).
  const auto live = get("/screenserver/screenshot.jpg");
  ASSERT_TRUE(live);
  EXPECT_EQ(live->status, 200);
  EXPECT_EQ(live->header("Content-Type"), "image/jpeg");
  waitFor(std::chrono::seconds(1), [&] {
    largest = std::max(largest, residentKilobytes(program->pid()));
    return false;
  });
  EXPECT_LE(largest - before, kBudgetKilobytes + 64 * 1024)
      << "resident " << before << " kB before the uploads, " << largest << " kB at most while they were held";

  vix::testing::RawClient late(port_, "127.0.0.9");
  ASSERT_TRUE(late.send(head));
  const auto busy = late.reply();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_TRUE(late.closedByServer());

  holders.clear();
  const std::string part = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.jpg\"\r\n\r\n";
  const std::string image = std::string(30 << 20, 'i');
  const std::string body = part + image + "\r\n--b--\r\n";
  std::optional<vix::testing::Reply> stored;
  // The holders' connections end as the server notices them; then 30 MB fit again.
  ASSERT_TRUE(waitFor(kBound, [&] {
    vix::testing::RawClient upload(port_, "127.0.0.10");
    if (!upload.send(
            "POST /send HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n"))
      return false;
    upload.send(body);
    stored = upload.reply();
    return stored && stored->status == 200;
  }));
  EXPECT_EQ(stored->body, "OK");
  EXPECT_TRUE(readFile(folder_.at("root/web/ScreenServer/Clients/127_0_0_10.jpg")) == image);
  EXPECT_EQ(program->stop(), 0);
}

// After an upload of 30 MB its keep-alive connection waits for the next request holding no
// trace of the body, and still serves.
TEST_F(ScreenServerProcessNet, AnIdleConnectionAfterALargeUploadHoldsNoBody) {
  constexpr long kAllowedGrowthKilobytes = 12 * 1024;
  smallQuarantine(env_);
  auto program = start({u"SERVER"});
  ASSERT_TRUE(serving(*program));
  ASSERT_TRUE(get("/screenserver/screenshot.jpg"));
  const long before = residentKilobytes(program->pid());
  ASSERT_GT(before, 0);

  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.jpg\"\r\n\r\n" +
                           std::string(30 << 20, 'i') + "\r\n--b--\r\n";
  vix::testing::RawClient client(port_);
  ASSERT_TRUE(client.send(
      "POST /send HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body));
  const auto stored = client.reply(kBound);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->body, "OK");
  long now = 0;
  EXPECT_TRUE(waitFor(std::chrono::seconds(10),
                      [&] {
                        now = residentKilobytes(program->pid());
                        return now - before < kAllowedGrowthKilobytes;
                      }))
      << "resident " << before << " kB before the upload, " << now << " kB after it";
  ASSERT_TRUE(client.send("GET /screenserver/screenshot.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const auto live = client.reply();
  ASSERT_TRUE(live);
  EXPECT_EQ(live->status, 200);
  EXPECT_EQ(program->stop(), 0);
}

TEST_F(ScreenServerProcessNet, ASecondStartAsksAndNoEndsItAtOnce) {
  auto first = start({u"SERVER"});
  ASSERT_TRUE(serving(*first));

  script("frm_UIQuestion click but_No\n");
  auto second = start({u"CLIENT"});
  ASSERT_TRUE(second->waitForEnd());
  EXPECT_EQ(second->exitCode(), 0);
  const std::string log = dialogs();
  EXPECT_NE(log.find("frm_UIQuestion\t\tDie Software läuft bereits. Trotzdem erneut starten?\tclick but_No"),
            std::string::npos)
      << log;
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
  // A SIGTERM before the program took charge of it would end it as the default action does.
  ASSERT_TRUE(waitFor(kBound, [&] { return program->ended() || takesChargeOfTerm(program->pid()); }));
  waitFor(std::chrono::milliseconds(1500), [&] { return program->ended(); });
  ASSERT_FALSE(program->ended());
  // Client mode serves nothing.
  vix::testing::RawClient client(port_);
  EXPECT_FALSE(client.connected());
  program->terminate();
  ASSERT_TRUE(program->waitForEnd());
  EXPECT_EQ(program->exitCode(), 0);
}

// The mode and the round of pauseForRound: no pause, then 1 ms to 4 s after the program took
// charge of SIGTERM.
class ScreenServerSigtermNet : public ScreenServerProcessNet,
                               public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(ScreenServerSigtermNet, SigtermAtAnyMomentOfTheStartEndsInOrder) {
  const auto [server, round] = GetParam();
  sigtermDuringTheStart(server ? u"SERVER" : u"CLIENT", round);
}

INSTANTIATE_TEST_SUITE_P(Starts, ScreenServerSigtermNet,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, 8)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& pInfo) {
                           return std::string(std::get<0>(pInfo.param) ? "Server" : "Client") + "Round" +
                                  std::to_string(std::get<1>(pInfo.param));
                         });

}  // namespace
