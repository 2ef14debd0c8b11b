// The server module's web server on an ephemeral port of 127.0.0.1, asked by curl and by a
// raw client: pages, the live image, uploads byte for byte in both boundary forms, GET
// "/send", the body limit, slow headers, and a port that cannot be bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/winpath/ProcessStart.h"
#include "screenserver/tests/ServerFixture.h"
#include "testing/RawClient.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;
using namespace std::chrono_literals;

namespace {

// Holds what one curl run left behind. exitCode stays -1 and status stays 0 when curl is not
// found, and status also stays 0 when the dumped head is too short to hold a status line.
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
    // Both files are removed at the end of each call, so a later call never reads an earlier
    // answer.
    const std::string body = folder_.at("curl-body");
    const std::string head = folder_.at("curl-head");
    std::vector<Text> arguments = {u"--silent", u"--noproxy",   u"*",  u"--max-time", u"10",
                                   u"-o",       fromUtf8(body), u"-D", fromUtf8(head)};
    for (const std::string& extra : pExtra) arguments.push_back(fromUtf8(extra));
    // The URL comes after the extra options, so each case's options come before it on the command
    // line.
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
    // Reads the status from the first line only. In "HTTP/1.1 200 OK", the three characters from
    // offset 9 are "200". When an interim "100 Continue" heads the dump, that interim code is what
    // is read.
    if (result.head.size() > 12) result.status = std::stoi(result.head.substr(9, 3));
    std::filesystem::remove(body);
    std::filesystem::remove(head);
    return result;
  }

  // Opens a new connection to the port the server is bound to, so each caller starts on a fresh
  // connection.
  std::unique_ptr<vix::testing::RawClient> raw() {
    return std::make_unique<vix::testing::RawClient>(server_->vServer->port());
  }

  // Three runs of 0..255, then a 12-byte false delimiter, then 255..0: 1036 bytes in all. Every
  // byte value, NUL, CR and LF included, must pass the upload unchanged.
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
  // No SERVER:STREAM is given here, so even after a tick the live image served is still the logo.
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

  // The decoded "<script>" must not come back raw in the not-found page.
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
  // "%2e%2e" decodes to "..", so this path would leave the web root for gfx/logo.jpg. It must be
  // answered 404.
  const CurlResult outside = curl("/%2e%2e/gfx/logo.jpg");
  EXPECT_EQ(outside.status, 404);
  // Every request above came from one address, yet the client list holds a single entry for it.
  EXPECT_EQ(probe().clientList().count(), 1);
  EXPECT_EQ(probe().clientList().entries()[0].first, u"127_0_0_1");
}

// Before the first tick there is no captured image yet: the live image is the logo, or with
// no logo a "503" that tells the client when to ask again, never an empty image.
TEST_F(ServerNet, LiveImageBeforeTheFirstCaptureIsNeverEmpty) {
  // The second round deletes the logo before start, so that server has no logo to fall back on.
  for (const bool withLogo : {true, false}) {
    SCOPED_TRACE(withLogo ? "with logo" : "without logo");
    if (!withLogo) std::filesystem::remove(root("gfx/logo.jpg"));
    cServer& server = start();
    // Taken before the request. Serving the logo adds one to the image count, while the 503 adds
    // none.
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
    // Drops this round's server so that the next start builds a new one that reads the missing
    // logo.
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
  // All 1036 bytes must match, the false delimiter inside the part included.
  EXPECT_TRUE(stored() == bytes);

  // The suite's own clients: "," before the boundary, HTTP/1.0, no line end after the close.
  std::string reversed(bytes.rbegin(), bytes.rend());
  // Built by hand: the reversed bytes, then the close delimiter with no CRLF after it, as the
  // suite's clients send it.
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

// Eight uploads that announce 32 MB and then send a byte now and then hold the whole budget
// only until they fall behind the least rate (here 1 s and 64 KB/s); then the picture of a
// client beside them, refused while they held it, is stored.
TEST_F(ServerNet, SlowUploadsLoseTheBudgetAndAPictureBesideThemIsStored) {
  // Short grace and a high least rate, so uploads that trickle fall behind within about a second.
  ServerOptions options = loopbackOptions();
  options.httpSettings.bodyGrace = 1s;
  options.httpSettings.minBodyRate = 64 * 1024;
  cServer& server = start(options);
  const uint16_t port = server.vServer->port();
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 8; ++i) {
    const std::string from = "127.0.0." + std::to_string(20 + i);
    slow.push_back(std::make_unique<RawClient>(port, from.c_str()));
    ASSERT_TRUE(
        slow.back()->send("POST /send HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                          "boundary=AaB03x\r\nContent-Length: 33554432\r\n\r\n-"));
  }
  const std::string bytes = allBytes();
  const std::string picture(bytes.rbegin(), bytes.rend());  // no delimiter inside, read backwards
  const std::string body =
      "--AaB03x\r\nContent-Disposition: form-data; name=\"dat_File\"; filename=\"shot.jpg\"\r\n"
      "Content-Transfer-Encoding: binary\r\nContent-Type: application/octet-stream\r\n\r\n" +
      picture + "\r\n--AaB03x--";
  const std::string upload =
      "POST /send HTTP/1.0\r\nContent-Type: multipart/form-data, boundary=AaB03x\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  const auto send = [&] {
    RawClient client(port, "127.0.0.9");
    EXPECT_TRUE(client.send(upload));
    const auto reply = client.reply();
    return reply ? reply->status : 0;
  };
  // While the eight hold the whole budget, the ninth client's upload is refused with 503.
  EXPECT_EQ(send(), 503);
  std::vector<int> statuses(slow.size(), 0);
  // At most 100 rounds, ending once every slow upload has an answer. Each round sends one byte to
  // each upload still open and waits 10 ms for its reply. That is roughly one byte per 80 ms per
  // upload, far below 64 KB/s.
  for (int round = 0; round < 100 && std::count(statuses.begin(), statuses.end(), 0) > 0; ++round) {
    for (size_t i = 0; i < slow.size(); ++i) {
      if (statuses[i] != 0) continue;
      ::send(slow[i]->fd(), "-", 1, MSG_NOSIGNAL);
      if (const auto reply = slow[i]->reply(10ms)) statuses[i] = reply->status;
    }
  }
  EXPECT_EQ(statuses, std::vector<int>(slow.size(), 408));
  // With the slow uploads cut off, the same upload that got 503 before is now taken.
  EXPECT_EQ(send(), 200);
  EXPECT_TRUE(stored("127_0_0_9") == picture);
  // A cut-off upload stores nothing for its client.
  for (int i = 0; i < 8; ++i)
    EXPECT_FALSE(
        std::filesystem::exists(root("web/ScreenServer/Clients/127_0_0_" + std::to_string(20 + i) + ".jpg")));
}

TEST_F(ServerNet, GetOfSendLeavesTheStoredImageAlone) {
  start();
  put("web/ScreenServer/Clients/127_0_0_1.jpg", "earlier image");
  const CurlResult get = curl("/send");
  EXPECT_NE(get.body, "OK");
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(stored(), "earlier image");
  // "-X POST" with an empty --data-binary sends a POST whose body is empty.
  const CurlResult empty = curl("/send", {"-X", "POST", "--data-binary", ""});
  EXPECT_NE(empty.body, "OK");
  EXPECT_EQ(stored(), "earlier image");
}

// Each path takes its own methods; another method of HTTP is told which, one the server does
// not know is not implemented, and none of them gets the page or stores an upload.
TEST_F(ServerNet, MethodsOutsideThePathsOwnAreRefused) {
  start();
  put("web/ScreenServer/Clients/127_0_0_1.jpg", "earlier image");
  const std::string file = folder_.at("shot.jpg");
  { std::ofstream(file, std::ios::binary) << "jpeg"; }
  const struct {
    const char* method;
    const char* path;
    std::vector<std::string> extra;
    int status;
    // An empty allow string makes *c.allow false below, so the check becomes that no Allow header
    // appears at all.
    const char* allow;  // "" when the answer names none
  } cases[] = {
      {"GET", "/index.htm", {}, 200, ""},
      {"HEAD", "/index.htm", {"--head"}, 200, ""},
      {"OPTIONS", "/index.htm", {}, 405, "GET, HEAD"},
      {"PUT", "/index.htm", {"--data-binary", "x"}, 405, "GET, HEAD"},
      {"DELETE", "/index.htm", {}, 405, "GET, HEAD"},
      {"TRACE", "/index.htm", {}, 405, "GET, HEAD"},
      {"PATCH", "/index.htm", {"--data-binary", "x"}, 405, "GET, HEAD"},
      {"POST", "/index.htm", {"-F", "dat_File=@" + file}, 405, "GET, HEAD"},
      {"POST", "/screenserver/screenshot.jpg", {"--data-binary", "x"}, 405, "GET, HEAD"},
      {"GET", "/send", {}, 405, "POST"},
      {"PUT", "/send", {"-F", "dat_File=@" + file}, 405, "POST"},
      {"PROPFIND", "/index.htm", {}, 501, ""},
      {"MKCOL", "/send", {}, 501, ""},
      {"BREW", "/index.htm", {}, 501, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    std::vector<std::string> extra = c.extra;
    // HEAD is asked through the case's --head option, so -X is added only for the other methods.
    if (std::string(c.method) != "HEAD") extra.insert(extra.end(), {"-X", c.method});
    const CurlResult answer = curl(c.path, extra);
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.status, c.status) << answer.head;
    // The CRLF on both sides makes the search match the whole header value, not a prefix of it.
    const std::string allowLine = std::string("\r\nAllow: ") + c.allow + "\r\n";
    if (*c.allow) {
      EXPECT_NE(answer.head.find(allowLine), std::string::npos) << answer.head;
    } else {
      EXPECT_EQ(answer.head.find("\r\nAllow:"), std::string::npos) << answer.head;
    }
    // Refused or unknown methods get a short answer, never the HTML page.
    if (c.status != 200) {
      EXPECT_EQ(answer.body.find("<html"), std::string::npos) << answer.body;
    }
  }
  // None of the POST or PUT cases aimed at /send replaced the stored image.
  EXPECT_EQ(stored(), "earlier image");
}

// An escaped "?" is part of the name, not the start of the query.
TEST_F(ServerNet, EscapedQuestionMarkIsPartOfThePath) {
  start();
  // "%3f" is decoded only after the query is split off, so the name looked up is "index.htm?x".
  // The plain "?" below starts a query, so the page is found.
  const CurlResult escaped = curl("/index.htm%3fx");
  EXPECT_EQ(escaped.status, 404);
  EXPECT_NE(escaped.body.find("index.htm?x not found"), std::string::npos) << escaped.body;
  EXPECT_EQ(curl("/index.htm?x").status, 200);
}

// "100 Continue" comes once, and only where a body is still to come.
TEST_F(ServerNet, ContinueOnlyForABodyThatWaitsForIt) {
  start();
  const std::string file = folder_.at("shot.jpg");
  { std::ofstream(file, std::ios::binary) << "jpeg"; }
  // Counts interim answers in the dumped head. curl writes each one there before the final head.
  const auto continues = [](const std::string& pText) {
    size_t n = 0;
    for (size_t at = pText.find(" 100 Continue\r\n"); at != std::string::npos;
         at = pText.find(" 100 Continue\r\n", at + 1))
      ++n;
    return n;
  };
  // A body waits for the go-ahead, so exactly one "100 Continue" is expected.
  const CurlResult upload = curl("/send", {"-H", "Expect: 100-continue", "-F", "dat_File=@" + file});
  EXPECT_EQ(upload.body, "OK");
  EXPECT_EQ(continues(upload.head), 1u) << upload.head;
  const CurlResult page = curl("/index.htm", {"-H", "Expect: 100-continue"});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(continues(page.head), 0u) << page.head;

  // One small part with boundary "b". The form head ends with an empty line, so the request head
  // is complete without the body.
  const std::string part =
      "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.jpg\"\r\n\r\njpeg\r\n--b--\r\n";
  const std::string form =
      "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: " + std::to_string(part.size()) +
      "\r\n\r\n";
  const struct {
    const char* what;
    std::string head;
    bool sendsBody;
    bool continues;
    int status;
  } cases[] = {
      {"two Expect lines, one answer",
       "POST /send HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nExpect: 100-continue\r\n" + form, true,
       true, 200},
      {"no body", "GET /index.htm HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n\r\n", false, false, 200},
      {"an empty body", "POST /send HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 0\r\n\r\n",
       false, false, 400},
      {"HTTP/1.0", "POST /send HTTP/1.0\r\nExpect: 100-continue\r\n" + form, true, false, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto client = raw();
    ASSERT_TRUE(client->send(c.head));
    if (c.sendsBody) {
      if (c.continues) {
        const auto interim = client->reply();
        ASSERT_TRUE(interim);
        EXPECT_EQ(interim->status, 100);
      } else {
        // Waits up to 300 ms, or until readSome reports false or bytes arrive. Nothing may have
        // come before the body is sent.
        pumpUntil([&] { return !client->readSome() || !client->received().empty(); }, 300ms);
        EXPECT_EQ(client->received(), "");
      }
      // The body follows either the interim answer or the silence just checked.
      ASSERT_TRUE(client->send(part));
    }
    const auto answer = client->reply();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << answer->head;
  }
}

// 33554433 is one byte over 32 MiB. The slow uploads above announced exactly 33554432 bytes and
// were not refused with 413, so the head alone decides this answer, before any body bytes are
// read.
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

// The head lacks its closing empty line, so it never completes. After 300 ms the server answers
// 408 and closes the connection.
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
  // A second server takes an ephemeral port on 127.0.0.1. Storing that port as "Port" makes the
  // server module's bind fail.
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
  // The status line shows the missing web server only after a tick.
  server.vTimer_Timer();
  EXPECT_NE(server.infoText().find(u" | Kein Webserver: "), Text::npos) << toUtf8(server.infoText());
  // The browser command says why instead of opening an address that answers nothing.
  host_.add("frm_UIMessage click but_OK");
  EXPECT_TRUE(execute(u"SERVER:BROWSER"));
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(host_.log().size(), 1u);
}
