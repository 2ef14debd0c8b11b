// The server module's web server on an ephemeral port of 127.0.0.1, asked by curl and by a
// raw client: pages, the live image, uploads byte for byte in both boundary forms, GET
// "/send", the body limit, slow headers, and a port that cannot be bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/winpath/ProcessStart.h"
#include "screenserver/tests/ServerFixture.h"
#include "testing/RawClient.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using namespace std::chrono_literals;

namespace {

struct CurlResult {
  int exitCode = -1;
  int status = 0;
  std::string head;
  std::string body;
};

class ServerNet : public ServerSandbox {
 protected:
  // curl against this server only (no proxy), every transfer bounded; pumps while it runs.
  CurlResult curl(const std::string& pPath, std::vector<std::string> pExtra = {}) {
    const std::string body = folder_.at("curl-body");
    const std::string head = folder_.at("curl-head");
    std::vector<Text> arguments = {u"--silent", u"--noproxy",   u"*",  u"--max-time", u"10",
                                   u"-o",       fromUtf8(body), u"-D", fromUtf8(head)};
    for (const std::string& extra : pExtra) arguments.push_back(fromUtf8(extra));
    arguments.push_back(fromUtf8("http://127.0.0.1:" + std::to_string(server_->vServer->port()) + pPath));
    CurlResult result;
    const std::string program = findOnSearchPath("curl");
    if (program.empty()) {
      ADD_FAILURE() << "curl is not installed";
      return result;
    }
    result.exitCode = waitForExit(startProgram(program, arguments));
    result.head = readFile(head);
    result.body = readFile(body);
    if (result.head.size() > 12) result.status = std::stoi(result.head.substr(9, 3));
    std::filesystem::remove(body);
    std::filesystem::remove(head);
    return result;
  }

  std::unique_ptr<vix::testing::RawClient> raw() {
    return std::make_unique<vix::testing::RawClient>(server_->vServer->port());
  }

  std::string allBytes() const {
    std::string bytes;
    for (int round = 0; round < 3; ++round)
      for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += "\r\n--AaB03x\r\n";  // looks like a delimiter but lies inside the part
    for (int i = 255; i >= 0; --i) bytes += static_cast<char>(i);
    return bytes;
  }

  std::string stored(const std::string& pName = "127_0_0_1") {
    return readFile(root("web/ScreenServer/Clients/" + pName + ".jpg"));
  }
};

}  // namespace

TEST_F(ServerNet, CurlGetsPagesAndTheLiveImage) {
  cServer& server = start();
  server.vTimer_Timer();
  const CurlResult page = curl("/");
  EXPECT_EQ(page.exitCode, 0);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.head.find("Content-Type: text/html"), std::string::npos);
  EXPECT_NE(page.body.find("var refresh = 2083;"), std::string::npos);

  const CurlResult live = curl("/screenserver/screenshot.jpg?t=1");
  EXPECT_EQ(live.status, 200);
  EXPECT_NE(live.head.find("Content-Type: image/jpeg"), std::string::npos);
  EXPECT_NE(live.head.find("Cache-Control: no-store"), std::string::npos);
  EXPECT_TRUE(live.body == server.vLogoJPEG);

  const CurlResult missing = curl("/%3Cscript%3E.htm");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body.find("<script>"), std::string::npos);
  // The not-found page names the path in UTF-8 and says so, or a browser shows "Ãœbersicht".
  const CurlResult umlaut = curl("/%C3%9Cbersicht.htm");
  EXPECT_EQ(umlaut.status, 404);
  EXPECT_NE(umlaut.head.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos) << umlaut.head;
  EXPECT_NE(umlaut.body.find("\xC3\x9C"
                             "bersicht.htm not found"),
            std::string::npos)
      << umlaut.body;
  const CurlResult outside = curl("/%2e%2e/gfx/logo.jpg");
  EXPECT_EQ(outside.status, 404);
  EXPECT_EQ(probe().clientList().count(), 1);
  EXPECT_EQ(probe().clientList().entries()[0].first, u"127_0_0_1");
}

// Before the first tick there is no captured image yet: the live image is the logo, or with
// no logo a "503" that tells the client when to ask again, never an empty image.
TEST_F(ServerNet, LiveImageBeforeTheFirstCaptureIsNeverEmpty) {
  for (const bool withLogo : {true, false}) {
    SCOPED_TRACE(withLogo ? "with logo" : "without logo");
    if (!withLogo) std::filesystem::remove(root("gfx/logo.jpg"));
    cServer& server = start();
    const int32_t images = probe().imageCount();
    const CurlResult live = curl("/screenserver/screenshot.jpg");
    EXPECT_EQ(live.exitCode, 0);
    if (withLogo) {
      EXPECT_EQ(live.status, 200);
      EXPECT_FALSE(live.body.empty());
      EXPECT_TRUE(live.body == server.vLogoJPEG);
      EXPECT_EQ(probe().imageCount(), images + 1);
    } else {
      EXPECT_TRUE(server.vLogoJPEG.empty());
      EXPECT_EQ(live.status, 503);
      EXPECT_NE(live.head.find("Retry-After: 1\r\n"), std::string::npos) << live.head;
      EXPECT_NE(live.head.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
      EXPECT_NE(live.head.find("Cache-Control: no-store"), std::string::npos);
      EXPECT_EQ(probe().imageCount(), images);
    }
    server_.reset();
  }
}

TEST_F(ServerNet, UploadsByteForByteInBothBoundaryForms) {
  start();
  const std::string bytes = allBytes();
  const std::string file = folder_.at("shot.jpg");
  { std::ofstream(file, std::ios::binary) << bytes; }
  // curl separates the boundary with ";".
  const CurlResult upload = curl("/send", {"-F", "dat_File=@" + file});
  EXPECT_EQ(upload.status, 200);
  EXPECT_EQ(upload.body, "OK");
  EXPECT_TRUE(stored() == bytes);

  // The suite's own clients: "," before the boundary, HTTP/1.0, no line end after the close.
  std::string reversed(bytes.rbegin(), bytes.rend());
  const std::string body =
      "--AaB03x\r\nContent-Disposition: form-data; name=\"dat_File\"; filename=\"shot.jpg\"\r\n"
      "Content-Transfer-Encoding: binary\r\nContent-Type: application/octet-stream\r\n\r\n" +
      reversed + "\r\n--AaB03x--";
  auto client = raw();
  ASSERT_TRUE(client->connected());
  ASSERT_TRUE(
      client->send("POST /send HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: LumScreenClient\r\n"
                   "Content-Type: multipart/form-data, boundary=AaB03x\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body));
  const auto reply = client->reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "OK");
  EXPECT_TRUE(stored() == reversed);
}

TEST_F(ServerNet, GetOfSendLeavesTheStoredImageAlone) {
  start();
  put("web/ScreenServer/Clients/127_0_0_1.jpg", "earlier image");
  const CurlResult get = curl("/send");
  EXPECT_NE(get.body, "OK");
  EXPECT_EQ(get.status, 400);
  EXPECT_EQ(stored(), "earlier image");
  const CurlResult empty = curl("/send", {"-X", "POST", "--data-binary", ""});
  EXPECT_NE(empty.body, "OK");
  EXPECT_EQ(stored(), "earlier image");
}

TEST_F(ServerNet, BodyOverTheLimitIsAnswered413AndNotStored) {
  start();
  put("web/ScreenServer/Clients/127_0_0_1.jpg", "earlier image");
  auto client = raw();
  ASSERT_TRUE(
      client->send("POST /send HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                   "Content-Length: 33554433\r\n\r\n--b\r\n"));
  const auto reply = client->reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413);
  EXPECT_EQ(stored(), "earlier image");
}

TEST_F(ServerNet, SlowHeadersAreCutOff) {
  ServerOptions options = loopbackOptions();
  options.httpSettings.headerTimeout = 300ms;
  start(options);
  auto client = raw();
  ASSERT_TRUE(client->send("GET /index.htm HTTP/1.1\r\nHost: x\r\n"));
  const auto reply = client->reply(5s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 408);
  EXPECT_TRUE(client->closedByServer(5s));
}

TEST_F(ServerNet, PortInUseIsReportedOnStandardErrorAndInTheStatusLine) {
  httpserver::Server other([](const httpserver::Request&, httpserver::Answer&) {});
  ASSERT_TRUE(other.start(0, "127.0.0.1"));
  storeLong("Port", other.port());
  ::testing::internal::CaptureStderr();
  cServer& server = start();
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("LumScreenServer: "), std::string::npos);
  EXPECT_NE(error.find(std::to_string(other.port())), std::string::npos) << error;
  ASSERT_TRUE(server.vServer);
  EXPECT_FALSE(server.vServer->listening());
  server.vTimer_Timer();
  EXPECT_NE(server.infoText().find(u" | Kein Webserver: "), Text::npos) << toUtf8(server.infoText());
  // The browser command says why instead of opening an address that answers nothing.
  host_.add("frm_UIMessage click but_OK");
  EXPECT_TRUE(execute(u"SERVER:BROWSER"));
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(host_.log().size(), 1u);
}
