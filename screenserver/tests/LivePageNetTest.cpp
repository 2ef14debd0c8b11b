// LumScreenServer's example page in a real browser: headless Chromium, driven over its
// DevTools pipe, loads the page from a LumScreenServer process, both inside a private network
// namespace. The page loads without an error, its live image asks again by itself at the
// page's interval, also with the processor slowed twentyfold (as on a slow classroom machine,
// where the picture can arrive before the page's script has run), a hostile upload changes
// nothing in the page, and the not-found page shows an umlaut as it was written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "screenserver/server/ServerStatus.h"
#include "suite/core/CoreRegistry.h"
#include "testing/HeadlessBrowser.h"
#include "testing/NetNamespace.h"
#include "testing/RawClient.h"
#include "testing/ScreenServerRun.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Settings that give the page a short refresh time, so that a test sees several refreshes.
constexpr int32_t kBandwidth = 100;
constexpr int32_t kClients = 40;
// Loads of the page with the processor slowed; each must keep refreshing.
constexpr int kSlowedLoads = 5;
// A load counts as refreshing once the page has asked for this many pictures.
constexpr size_t kPicturesOfALiveLoad = 3;
constexpr auto kLoadBound = 30s;
constexpr auto kSlowedLoadBound = 20s;

// The page's elements, attributes, title and text, with the picture's changing address left
// out: what a hostile upload must leave exactly as it was.
constexpr const char* kPageShape = R"js(
  document.documentElement.outerHTML.replace(/ src="[^"]*"/g, "") + "|" + document.title + "|" +
  document.body.innerText + "|" + document.querySelectorAll("*").length)js";

// The server process and the browser, one of each for all tests of the suite: both start
// only inside the namespace.
struct Stage {
  ScratchFolder folder{"vix-livepage"};
  EnvironmentScope environment;
  uint16_t port = 0;
  std::unique_ptr<ScreenServerProcess> server;
  std::unique_ptr<HeadlessBrowser> browser;
  std::string failure;

  Stage() {
    fs::create_directories(folder.at("registry"));
    fs::create_directories(folder.at("runtime"));
    ::chmod(folder.at("runtime").c_str(), 0700);
    makeProgramFolder(folder.at("root"));
    environment.set("VIX_REGISTRY_DIR", folder.at("registry"));
    environment.set("XDG_RUNTIME_DIR", folder.at("runtime"));
    environment.set("QT_QPA_PLATFORM", "offscreen");
    environment.set("VIX_SCREENSERVER_ADDRESS", "127.0.0.1");
    environment.set("VIX_SCREENSERVER_UDP_PORT", "0");
    environment.set("VIX_SCREENSERVER_CLIENT_UDP_PORT", "0");
    environment.set("VIX_DIALOG_LOG", folder.at("dialogs.log"));
    environment.unset("VIX_DIALOG_SCRIPT");
    port = freeLoopbackPort();
    if (port == 0) {
      failure = "no free port";
      return;
    }
    const Text config = u"Software\\Lum Fenwold\\ScreenShotServer\\Config\\";
    registry::Registry::resetInstance();
    core().registry().storeLong(HKEY_CURRENT_USER, config + u"Port", port);
    core().registry().storeLong(HKEY_CURRENT_USER, config + u"Bandwidth", kBandwidth);
    core().registry().storeLong(HKEY_CURRENT_USER, config + u"Clients", kClients);
    registry::Registry::resetInstance();
    server = std::make_unique<ScreenServerProcess>(VIX_BIN_DIR "/LumScreenServer",
                                                   std::vector<Text>{u"SERVER"}, folder.at("root"));
    if (!waitFor(ScreenServerProcess::kBound, [&] { return server->ended() || listening(port); }) ||
        server->ended()) {
      failure = "LumScreenServer does not serve";
      return;
    }
    try {
      browser = std::make_unique<HeadlessBrowser>(folder.at("browser"));
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  ~Stage() {
    browser.reset();
    if (server) {
      EXPECT_EQ(server->stop(), 0);
    }
    registry::Registry::resetInstance();
  }
};

class LivePageInNamespaceNet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (insideNamespace() && loopbackUp()) stage_ = std::make_unique<Stage>();
  }
  static void TearDownTestSuite() { stage_.reset(); }

  void SetUp() override {
    if (!insideNamespace()) GTEST_SKIP() << "part of LivePageNet.InAPrivateNetworkNamespace";
    ASSERT_TRUE(stage_) << "the namespace's loopback interface is down";
    ASSERT_TRUE(stage_->failure.empty()) << stage_->failure;
    session_ = openPage();
    ASSERT_FALSE(session_.empty()) << browser().error();
  }

  HeadlessBrowser& browser() { return *stage_->browser; }
  std::string url(const std::string& pPath) const {
    return "http://127.0.0.1:" + std::to_string(stage_->port) + pPath;
  }

  // A page that reports its network requests, loads, script errors and dialogs.
  std::string openPage() {
    const std::string session = browser().openPage();
    if (session.empty()) return {};
    for (const char* domain : {"Network.enable", "Page.enable", "Runtime.enable"})
      if (!browser().call(domain, {}, session)) return {};
    return session;
  }

  // Navigates the page and waits for its load event; false when it did not load.
  bool load(const std::string& pSession, const std::string& pPath) {
    const size_t before = browser().events(pSession, "Page.loadEventFired").size();
    const auto navigated =
        browser().call("Page.navigate", {{"url", QString::fromStdString(url(pPath))}}, pSession);
    if (!navigated || navigated->contains("errorText")) return false;
    return browser().waitUntil(
        [&] { return browser().events(pSession, "Page.loadEventFired").size() > before; }, kLoadBound);
  }

  // The times (in seconds of the browser's clock) at which the page asked for the live image,
  // from event number pSince on.
  std::vector<double> pictureRequests(const std::string& pSession, size_t pSince = 0) {
    std::vector<double> times;
    const auto& all = browser().events();
    for (size_t i = pSince; i < all.size(); ++i) {
      const HeadlessBrowser::Event& e = all[i];
      if (e.session != pSession || e.method != "Network.requestWillBeSent") continue;
      if (e.params["request"].toObject()["url"].toString().contains("/screenserver/screenshot.jpg"))
        times.push_back(e.params["timestamp"].toDouble());
    }
    return times;
  }

  bool waitForPictures(const std::string& pSession, size_t pCount, size_t pSince,
                       std::chrono::milliseconds pBound = kLoadBound) {
    return browser().waitUntil([&] { return pictureRequests(pSession, pSince).size() >= pCount; }, pBound);
  }

  std::string evaluateText(const std::string& pExpression) {
    const auto value = browser().evaluate(session_, pExpression);
    return value ? value->toString().toStdString() : "(failed: " + browser().error() + ")";
  }

  // Script errors and dialogs of the page so far.
  size_t troubles(const std::string& pSession) {
    return browser().events(pSession, "Runtime.exceptionThrown").size() +
           browser().events(pSession, "Page.javascriptDialogOpening").size();
  }

  static std::unique_ptr<Stage> stage_;
  std::string session_;
};

std::unique_ptr<Stage> LivePageInNamespaceNet::stage_;

}  // namespace

TEST(LivePageNet, InAPrivateNetworkNamespace) {
  if (insideNamespace()) GTEST_SKIP() << "the outer half";
  if (HeadlessBrowser::program().empty()) GTEST_SKIP() << "Chromium is not installed";
  EXPECT_EQ(runInsideNamespace({u"--gtest_filter=LivePageInNamespaceNet.*"}, 110s), 0);
}

TEST_F(LivePageInNamespaceNet, PageLoadsAndItsPictureRefreshesAtItsInterval) {
  ASSERT_TRUE(load(session_, "/")) << browser().error();
  EXPECT_EQ(evaluateText("document.title"), "Lum ScreenServer");
  const auto refresh = browser().evaluate(session_, "refresh");
  ASSERT_TRUE(refresh) << browser().error();
  EXPECT_EQ(refresh->toInt(), screenserver::clientTime(kBandwidth, kClients));

  ASSERT_TRUE(waitForPictures(session_, 4, 0)) << pictureRequests(session_).size() << " pictures asked for";
  const std::vector<double> times = pictureRequests(session_);
  // The next picture is asked for only after the last one and the page's interval; the
  // browser's timers may fire up to a few milliseconds early.
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_GE((times[i] - times[i - 1]) * 1000.0, refresh->toInt() - 20)
        << "between picture " << i << " and the next";
  // Every picture came as one, and the page shows one.
  size_t pictures = 0;
  for (const HeadlessBrowser::Event* e : browser().events(session_, "Network.responseReceived")) {
    const QJsonObject response = e->params["response"].toObject();
    if (!response["url"].toString().contains("/screenserver/screenshot.jpg")) continue;
    ++pictures;
    EXPECT_EQ(response["status"].toInt(), 200);
    EXPECT_EQ(response["mimeType"].toString(), "image/jpeg");
  }
  EXPECT_GE(pictures, 3u);
  // Between two pictures the next one may still be on its way.
  EXPECT_TRUE(browser().waitUntil([&] {
    const auto shown = browser().evaluate(session_, "live.complete && live.naturalWidth > 0");
    return shown && shown->toBool();
  }));
  EXPECT_EQ(troubles(session_), 0u);
}

TEST_F(LivePageInNamespaceNet, PictureRefreshesWithTheProcessorSlowedTwentyfold) {
  ASSERT_TRUE(browser().call("Emulation.setCPUThrottlingRate", {{"rate", 20}}, session_))
      << browser().error();
  int frozen = 0;
  std::string which;
  for (int i = 1; i <= kSlowedLoads; ++i) {
    const size_t since = browser().events().size();
    ASSERT_TRUE(load(session_, "/")) << "load " << i << ": " << browser().error();
    if (waitForPictures(session_, kPicturesOfALiveLoad, since, kSlowedLoadBound)) continue;
    ++frozen;
    which += " " + std::to_string(i);
  }
  EXPECT_EQ(frozen, 0) << "of " << kSlowedLoads << " loads, these stopped at their first picture:" << which;
  EXPECT_EQ(troubles(session_), 0u);
}

TEST_F(LivePageInNamespaceNet, HostileUploadChangesNothingInThePage) {
  ASSERT_TRUE(load(session_, "/")) << browser().error();
  const std::string shape = evaluateText(kPageShape);
  const std::string onDisk = readFile(stage_->folder.at("root/web/index.htm"));
  ASSERT_FALSE(onDisk.empty());

  const struct {
    const char* what;
    std::string target;  // the request line's path
    std::string filename;
    std::string partType;
    std::string content;
  } uploads[] = {
      {"markup as the picture", "/send", "shot.jpg", "text/html",
       "<html><body><script>parent.document.title='taken';alert(1)</script></body></html>"},
      {"markup in the file name", "/send", "\"><img src=x onerror=alert(2)>.jpg", "image/jpeg",
       "<svg onload=alert(3)></svg>"},
      {"the page's own name", "/send", "../../index.htm", "text/html", "<script>alert(4)</script>"},
      {"the template's name", "/send?to=..%5cWebInit%5cindex.htm", "..\\..\\WebInit\\index.htm", "text/html",
       "<script>alert(5)</script>"},
  };
  for (const auto& u : uploads) {
    SCOPED_TRACE(u.what);
    const std::string body = "--b0undary\r\nContent-Disposition: form-data; name=\"dat_File\"; filename=\"" +
                             u.filename + "\"\r\nContent-Type: " + u.partType + "\r\n\r\n" + u.content +
                             "\r\n--b0undary--\r\n";
    RawClient client(stage_->port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("POST " + u.target +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body));
    const auto reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "OK");
    // Stored as the picture of this client, whatever it was called.
    EXPECT_EQ(readFile(stage_->folder.at("root/web/ScreenServer/Clients/127_0_0_1.jpg")), u.content);
  }

  // The open page goes on refreshing, and is what it was.
  const size_t since = browser().events().size();
  ASSERT_TRUE(waitForPictures(session_, 2, since));
  EXPECT_EQ(evaluateText(kPageShape), shape);
  EXPECT_EQ(evaluateText("document.title"), "Lum ScreenServer");
  EXPECT_EQ(troubles(session_), 0u);
  EXPECT_EQ(readFile(stage_->folder.at("root/web/index.htm")), onDisk);

  // Loaded again, the page is the same; the stored upload opened by itself is a picture that
  // runs nothing.
  const std::string again = openPage();
  ASSERT_FALSE(again.empty()) << browser().error();
  ASSERT_TRUE(load(again, "/"));
  const auto shapeAgain = browser().evaluate(again, kPageShape);
  ASSERT_TRUE(shapeAgain) << browser().error();
  EXPECT_EQ(shapeAgain->toString().toStdString(), shape);
  ASSERT_TRUE(load(again, "/ScreenServer/Clients/127_0_0_1.jpg"));
  const auto type = browser().evaluate(again, "document.contentType");
  ASSERT_TRUE(type) << browser().error();
  EXPECT_EQ(type->toString(), "image/jpeg");
  EXPECT_EQ(troubles(again), 0u);
}

TEST_F(LivePageInNamespaceNet, NotFoundPageShowsUmlautsAsWritten) {
  ASSERT_TRUE(load(session_, "/%C3%9Cbersicht.htm")) << browser().error();
  EXPECT_EQ(evaluateText("document.characterSet"), "UTF-8");
  const std::string text = evaluateText("document.body.textContent");
  EXPECT_NE(text.find("\xC3\x9C"
                      "bersicht.htm not found"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << text;  // "Ã", the first byte read as Latin-1
}
