/*
 * Drives fetch, fetchToMemory and fetchToFd against loopback HTTP, HTTPS and FTP servers that are
 * started once for the whole suite and serve a scratch folder. Each test walks a table of
 * addresses or option sets and checks the failure kind, the status and the message. Above all it
 * checks what the receiver got: the exact body on success, and nothing of an error page or of a
 * refused place on failure. quick() keeps the waits short. The HTTPS tests make their own
 * self-signed certificates with openssl and are skipped when it is absent.
 */
#include "platform/transfer/Transfer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "testing/LoopbackServers.h"
#include "testing/TestFiles.h"
#include "testing/http/LoopbackHttpServer.h"

using namespace vix;
using namespace vix::transfer;
using vix::testing::LoopbackHttpServer;
using vix::testing::LoopbackServer;
using vix::testing::readFile;
using vix::testing::runQuietly;
using vix::testing::ScratchFolder;
using vix::testing::SilentListener;
namespace fs = std::filesystem;

namespace {

// Every byte value, line ends and NULs included, as a fetched body must keep them.
std::string awkwardBody() {
  // Forty rounds of the 256 byte values plus five line-end bytes give 40 × 261 = 10440 bytes.
  std::string body;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) body += static_cast<char>(b);
    body += "\r\n\n\r\x1a";
  }
  return body;
}

// What /bytes?size=N sends.
std::string patternBytes(size_t size) {
  std::string body(size, '\0');
  // Byte i holds i & 0xFF, so index 257 holds 1; a chunked or plain /bytes reply is compared
  // against this.
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i & 0xFF);
  return body;
}

class TransferNet : public ::testing::Test {
 protected:
  // Runs once before any test. If a server fails to start, its pointer stays null and its text
  // goes to problem_, so every test then fails in SetUp with that text.
  static void SetUpTestSuite() {
    // Nothing of these tests may leave the machine through a configured proxy.
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"}) {
      // Both spellings are removed, because fetch leaves proxy choice to libcurl, which reads
      // these variables from the environment.
      unsetenv(name);
    }
    scratch_ = new ScratchFolder("transfer");
    folder_ = &scratch_->path();
    // body.bin and empty.txt are what the HTTP server offers under /files/ and the FTP server at
    // its root, as the test addresses use them.
    std::ofstream(*folder_ + "/body.bin", std::ios::binary) << awkwardBody();
    std::ofstream(*folder_ + "/empty.txt", std::ios::binary);
    try {
      http_ = new LoopbackHttpServer(*folder_);
      ftp_ = new LoopbackServer("loopback_ftp.py", {*folder_});
    } catch (const std::exception& e) {
      problem_ = e.what();
    }
  }
  void SetUp() override { ASSERT_TRUE(http_ && ftp_) << "loopback servers did not start: " << problem_; }
  // The servers are stopped before the folder they serve is deleted. Deleting a null pointer does
  // nothing, so a failed start needs no special case here.
  static void TearDownTestSuite() {
    delete http_;
    delete ftp_;
    delete scratch_;
  }
  static std::string httpUrl(const std::string& path) { return http_->url("http", path); }
  static std::string ftpUrl(const std::string& path) { return ftp_->url("ftp", path); }

  // Five seconds to connect and twenty for the whole transfer, so a hanging case fails within the
  // run instead of after the thirty-minute default.
  static Options quick() {
    Options options;
    options.connectTimeout = std::chrono::seconds(5);
    options.wholeWait = std::chrono::seconds(20);
    return options;
  }

  static inline std::string problem_;
  static ScratchFolder* scratch_;
  static const std::string* folder_;
  static LoopbackHttpServer* http_;
  static LoopbackServer* ftp_;
};
ScratchFolder* TransferNet::scratch_ = nullptr;
const std::string* TransferNet::folder_ = nullptr;
LoopbackHttpServer* TransferNet::http_ = nullptr;
LoopbackServer* TransferNet::ftp_ = nullptr;

}  // namespace

TEST_F(TransferNet, BodiesArriveByteForByte) {
  struct Case {
    std::string url;
    std::string body;
  };
  // The uppercase schemes pass because the scheme checks compare without regard to case. The
  // redirect to FTP is allowed by the default redirect schemes. The 3000001 chunked bytes exceed
  // libcurl's 100 KB receive buffer, so they reach the receiver in many pieces.
  const Case cases[] = {
      {httpUrl("/files/body.bin"), awkwardBody()},
      {"HTTP://127.0.0.1:" + std::to_string(http_->port()) + "/files/body.bin", awkwardBody()},
      {httpUrl("/files/empty.txt"), ""},
      {httpUrl("/bytes?size=3000001&chunked=1"), patternBytes(3000001)},
      {httpUrl("/redirect?to=/files/body.bin"), awkwardBody()},
      {httpUrl("/redirect?to=") + ftpUrl("/body.bin"), awkwardBody()},
      {ftpUrl("/body.bin"), awkwardBody()},
      {"FTP://127.0.0.1:" + std::to_string(ftp_->port()) + "/body.bin", awkwardBody()},
      {ftpUrl("/empty.txt"), ""},
  };
  for (const Case& c : cases) {
    // The stale text shows that fetchToMemory empties the string before filling it.
    std::string body = "stale";
    const Result r = fetchToMemory(c.url, body, quick());
    EXPECT_TRUE(r.ok()) << c.url << ": " << r.message;
    EXPECT_EQ(body, c.body) << c.url;
    EXPECT_EQ(r.received, static_cast<int64_t>(c.body.size())) << c.url;

    // copy.tmp is created anew each round and removed at its end. The descriptor closes at the
    // inner brace, before the file is read back.
    const std::string copy = *folder_ + "/copy.tmp";
    {
      os::UniqueFd fd = os::createExclusive(copy);
      ASSERT_TRUE(fd);
      EXPECT_TRUE(fetchToFd(c.url, fd.get(), quick()).ok()) << c.url;
    }
    EXPECT_EQ(readFile(copy), c.body) << c.url;
    fs::remove(copy);
  }
}

TEST_F(TransferNet, FailuresAreReportedNotDelivered) {
  // The listener is destroyed when the lambda returns, so the port then refuses connections, which
  // classify maps to Connect.
  const int closedPort = [] {
    SilentListener probe;  // a port that was free a moment ago and now has no listener
    return probe.port();
  }();
  struct Case {
    std::string url;
    Failure failure;
    long status;
  };
  // A refused redirect still reports 302, the last status libcurl saw. file: and scp: addresses
  // fail inside libcurl because no allowed scheme names them. A zero status here means the status
  // is not checked.
  const Case cases[] = {
      {httpUrl("/status/404"), Failure::Server, 404},
      {httpUrl("/status/500"), Failure::Server, 500},
      {httpUrl("/status/403"), Failure::Server, 403},
      {httpUrl("/files/nothing.bin"), Failure::Server, 404},
      {httpUrl("/redirect?to=file:///etc/passwd"), Failure::Refused, 302},
      {httpUrl("/redirect?to=gopher://127.0.0.1/x"), Failure::Refused, 302},
      {"file:///etc/passwd", Failure::Refused, 0},
      {"scp://127.0.0.1/etc/passwd", Failure::Refused, 0},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", Failure::Connect, 0},
      {"http://[127.0.0.1/x", Failure::BadAddress, 0},
      {ftpUrl("/nothing.bin"), Failure::Server, 550},
  };
  for (const Case& c : cases) {
    std::string body;
    const Result r = fetchToMemory(c.url, body, quick());
    EXPECT_EQ(r.failure, c.failure) << c.url << ": " << r.message;
    if (c.status) {
      EXPECT_EQ(r.status, c.status) << c.url;
    }
    EXPECT_EQ(body, "") << c.url;  // no error page passes for content
    EXPECT_FALSE(r.message.empty()) << c.url;
  }
}

// A header line past libcurl's limit fails the transfer in words that say so, not as the
// "Out of memory" libcurl gives for it; one just below the limit is taken.
TEST_F(TransferNet, AnOverlongHeaderLineIsNamed) {
  LoopbackHttpServer server([](vix::testing::HttpExchange& pExchange) {
    // 200 × 1024 = 204800 bytes is past the 102400-byte limit named in the expected message; 90 ×
    // 1024 = 92160 bytes stays below it.
    const size_t length = pExchange.request().target == "/long" ? 200 * 1024 : 90 * 1024;
    pExchange.sendHead(200, {{"X-Long", std::string(length, 'a')}, {"Content-Length", "2"}});
    pExchange.send("hi");
  });
  std::string body;
  Result r = fetchToMemory(server.url("http", "/long"), body, quick());
  // The failure kind is Other because libcurl's out-of-memory code falls to classify's default
  // case. Only the message, chosen because nothing was received, names the header line.
  EXPECT_EQ(r.failure, Failure::Other);
  EXPECT_EQ(r.message, "The server's answer has a header line longer than 102400 bytes");
  EXPECT_EQ(body, "");
  r = fetchToMemory(server.url("http", "/short"), body, quick());
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(body, "hi");
}

TEST_F(TransferNet, EveryWaitIsBounded) {
  SilentListener silent;
  Options options = quick();
  // 400 ms against a listener that accepts but never answers: the connection completes, so only
  // fetch's own deadline check can end this, far inside the 15 s checked below.
  options.wholeWait = std::chrono::milliseconds(400);
  const auto start = std::chrono::steady_clock::now();
  Result r = fetch(
      "http://127.0.0.1:" + std::to_string(silent.port()) + "/", [](std::string_view) { return true; },
      options);
  EXPECT_EQ(r.failure, Failure::Timeout) << r.message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));

  // The download window's cancel button works while nothing arrives at all.
  options = quick();
  int calls = 0;
  // The first call is fetch's own call at the start, and it returns true. The second comes from
  // libcurl's progress callback, which runs about once a second while nothing arrives; it returns
  // false and cancels.
  options.progress = [&calls](const Progress&) { return ++calls < 2; };
  r = fetch(
      "http://127.0.0.1:" + std::to_string(silent.port()) + "/", [](std::string_view) { return true; },
      options);
  EXPECT_EQ(r.failure, Failure::Cancelled) << r.message;

  // A peer that stops sending half way is caught by the stall limit long before the whole wait.
  options = quick();
  // Fewer than 100 bytes per second for one second counts as a stall; the body check shows the
  // server sends ten bytes and then stops.
  options.lowSpeedTime = std::chrono::seconds(1);
  options.lowSpeedBytes = 100;
  std::string body;
  r = fetchToMemory(httpUrl("/stall?size=1000"), body, options);
  EXPECT_EQ(r.failure, Failure::Timeout) << r.message;
  EXPECT_EQ(body, "0123456789");

  // The idle bound counts the silence after the last piece, the speed bound left off.
  options = quick();
  // A limit of zero bytes per second turns libcurl's speed bound off, so only the idle check in
  // fetch's loop can end this transfer.
  options.lowSpeedBytes = 0;
  options.idleTimeout = std::chrono::milliseconds(300);
  r = fetchToMemory(httpUrl("/stall?size=1000"), body, options);
  EXPECT_EQ(r.failure, Failure::Timeout) << r.message;
  EXPECT_NE(r.message.find("No data arrived for 300 ms"), std::string::npos) << r.message;
  EXPECT_EQ(body, "0123456789");
  // A reply that keeps arriving is never cut by it.
  r = fetchToMemory(httpUrl("/bytes?size=3000000"), body, options);
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(body.size(), 3000000u);
}

TEST_F(TransferNet, BodySizeIsCapped) {
  Options options = quick();
  options.maxBodySize = 1000;
  // One reply announces its length and one is chunked, so both libcurl's size limit and takeBody's
  // own cap check are exercised; either way no more than the cap reaches the body.
  for (const std::string& url : {httpUrl("/bytes?size=5000"), httpUrl("/bytes?size=5000&chunked=1")}) {
    std::string body;
    const Result r = fetchToMemory(url, body, options);
    EXPECT_EQ(r.failure, Failure::TooLarge) << url << ": " << r.message;
    EXPECT_LE(body.size(), 1000u) << url;
  }
  // A body of exactly the cap passes, because takeBody refuses only a piece larger than the cap
  // minus what was received.
  options.maxBodySize = 5000;
  std::string body;
  EXPECT_TRUE(fetchToMemory(httpUrl("/bytes?size=5000&chunked=1"), body, options).ok());
}

// Whatever the receiver or the progress handler throws inside libcurl's callbacks stops the
// transfer as a failure with the exception's text; nothing unwinds through libcurl.
TEST_F(TransferNet, ExceptionsOfTheCallbacksFailTheTransfer) {
  // inReceiver picks whether the receiver or the progress handler runs thrower. message is a part
  // the result's text must contain, so for bad_alloc, whose text the library defines, only the
  // prefix is expected.
  const struct {
    const char* name;
    bool inReceiver;
    std::function<void()> thrower;
    Failure failure;
    std::string message;
  } cases[] = {
      {"receiver, out of memory", true, [] { throw std::bad_alloc(); }, Failure::Write,
       "The receiver failed: "},
      {"receiver, our own error", true, [] { raise(err::kCannotCreate, "TEST", "no room"); }, Failure::Write,
       "no room"},
      {"progress handler", false, [] { throw std::runtime_error("the window is gone"); }, Failure::Other,
       "The progress handler failed: the window is gone"},
      {"progress handler, not an exception class", false, [] { throw 42; }, Failure::Other,
       "an unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options options = quick();
    size_t pieces = 0;
    if (!c.inReceiver) {
      options.progress = [&](const Progress& p) {
        // Receiving is first reported from takeBody after the first piece is taken, so this throw
        // is caught in onBody and counts as the progress handler's.
        if (p.state == State::Receiving) c.thrower();
        return true;
      };
    }
    Result r;
    EXPECT_NO_THROW(r = fetch(
                        httpUrl("/bytes?size=3000000"),
                        [&](std::string_view) {
                          ++pieces;
                          if (c.inReceiver) c.thrower();
                          return true;
                        },
                        options));
    EXPECT_EQ(r.failure, c.failure) << r.message;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    // Exactly one piece either way: the receiver throws on its first call, or the handler throws
    // right after that call, and the transfer stops there.
    EXPECT_EQ(pieces, 1u);
  }
}

TEST_F(TransferNet, EventsRunAndProgressIsReported) {
  int pumped = 0;
  // The hook counts pump rounds, which fetch runs on every turn of its loop; the old hook is
  // restored before any assertion can end the test early.
  const PumpHook old = setPumpHook([&pumped] { ++pumped; });
  std::vector<Progress> seen;
  Options options = quick();
  options.progress = [&seen](const Progress& p) {
    seen.push_back(p);
    return true;
  };
  std::string body;
  const Result r = fetchToMemory(httpUrl("/bytes?size=2000000"), body, options);
  setPumpHook(old);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_GT(pumped, 0);
  ASSERT_GE(seen.size(), 2u);
  // The first report is fetch's own call at the start and the last its final call. expected
  // carries the announced length of 2000000.
  EXPECT_EQ(seen.front().state, State::Connecting);
  EXPECT_EQ(seen.back().state, State::Complete);
  EXPECT_EQ(seen.back().received, 2000000);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].received, seen[i - 1].received);
  EXPECT_EQ(seen.back().expected, 2000000);

  // The download window's cancel button: the handler says stop.
  options.progress = [](const Progress& p) { return p.received < 100000; };
  // The handler returns false once 100000 bytes have arrived, so the 20000000-byte reply stops
  // short.
  const Result cancelled = fetchToMemory(httpUrl("/bytes?size=20000000"), body, options);
  EXPECT_EQ(cancelled.failure, Failure::Cancelled);
  EXPECT_LT(body.size(), 20000000u);
}

TEST_F(TransferNet, HttpsVerifiesThePeer) {
  if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl is not installed";
  // One certificate for 127.0.0.1 and one for another name, both self-signed.
  auto makeCertificate = [](const std::string& base, const std::string& altName) {
    // Writes a key and a self-signed certificate, valid two days, with the given subjectAltName.
    // runQuietly returns false if openssl fails or runs past 20 seconds.
    return runQuietly({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                       "-subj", "/CN=vix-test", "-addext", "subjectAltName=" + altName, "-keyout",
                       base + ".key", "-out", base + ".pem"});
  };
  const std::string good = *folder_ + "/good", wrong = *folder_ + "/wrong";
  ASSERT_TRUE(makeCertificate(good, "IP:127.0.0.1"));
  ASSERT_TRUE(makeCertificate(wrong, "DNS:elsewhere.invalid"));
  LoopbackHttpServer goodServer(*folder_, {good + ".pem", good + ".key"});
  LoopbackHttpServer wrongServer(*folder_, {wrong + ".pem", wrong + ".key"});

  std::string body;
  Options options = quick();
  Result r = fetchToMemory(goodServer.url("https", "/files/body.bin"), body, options);
  EXPECT_EQ(r.failure, Failure::Certificate) << r.message;  // not trusted by the system

  options.extraCaFile = good + ".pem";
  r = fetchToMemory(goodServer.url("https", "/files/body.bin"), body, options);
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(body, awkwardBody());

  options.extraCaFile = wrong + ".pem";  // trusted, but made out for another host
  r = fetchToMemory(wrongServer.url("https", "/files/body.bin"), body, options);
  EXPECT_EQ(r.failure, Failure::Certificate) << r.message;

  // A CA file that does not exist also ends as Certificate, not as another kind of failure.
  options.extraCaFile = *folder_ + "/missing.pem";
  r = fetchToMemory(goodServer.url("https", "/files/body.bin"), body, options);
  EXPECT_EQ(r.failure, Failure::Certificate) << r.message;
}

// A transfer that must stay on HTTPS: redirects to plain HTTP, to files, to FTP and beyond the
// limit fail before any byte of the place they lead to reaches the receiver; plain HTTP only
// where the caller allows it.
TEST_F(TransferNet, RedirectsKeepToTheAllowedSchemesAndLimit) {
  if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl is not installed";
  const std::string cert = *folder_ + "/redirects";
  ASSERT_TRUE(runQuietly({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                          "-subj", "/CN=vix-test", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                          cert + ".key", "-out", cert + ".pem"}));
  LoopbackHttpServer https(*folder_, {cert + ".pem", cert + ".key"});
  const auto secure = [&https](const std::string& path) { return https.url("https", path); };
  const auto to = [&secure](const std::string& target) { return secure("/redirect?to=" + target); };

  // An empty body expects Refused with nothing delivered and a message; otherwise the transfer
  // must succeed with that body.
  struct Case {
    std::string url;
    std::string schemes;         // redirectSchemes
    std::string addressSchemes;  // schemes
    long maxRedirects;
    std::string body;  // empty: refused
  };
  const std::string all = "http,https,ftp";
  // With a limit of five, /hops?n=5 arrives and n=6 is refused. In the https,http rows the first
  // redirect to plain HTTP counts too, so hops n=4 makes five redirects and n=5 makes six.
  // "gopher,file" as address schemes leaves none, so fetch refuses before connecting. "gopher"
  // alone for redirects leaves none, so maxRedirects becomes 0 and a single hop is refused.
  const Case cases[] = {
      {to(httpUrl("/files/body.bin")), "https", all, 5, ""},
      {to("file:///etc/passwd"), "https", all, 5, ""},
      {to(ftpUrl("/body.bin")), "https", all, 5, ""},
      {to("gopher://127.0.0.1/x"), "https", all, 5, ""},
      {to(secure("/files/body.bin")), "https", all, 5, awkwardBody()},
      {to("/files/body.bin"), "https", all, 5, awkwardBody()},
      {secure("/hops?n=5"), "https", all, 5, "arrived"},
      {secure("/hops?n=6"), "https", all, 5, ""},
      {secure("/hops?n=1"), "https", all, 0, ""},
      // Plain HTTP allowed, but never a file or FTP, and still at most five.
      {to(httpUrl("/files/body.bin")), "https,http", all, 5, awkwardBody()},
      {to(httpUrl("/hops?n=4")), "https,http", all, 5, "arrived"},
      {to(httpUrl("/hops?n=5")), "https,http", all, 5, ""},
      {to("file:///etc/passwd"), "https,http", all, 5, ""},
      {to(ftpUrl("/body.bin")), "https,http", all, 5, ""},
      // From plain HTTP to HTTPS.
      {httpUrl("/redirect?to=") + secure("/files/body.bin"), "https", "http,https", 5, awkwardBody()},
      // The address itself.
      {httpUrl("/files/body.bin"), "https", "https", 5, ""},
      {ftpUrl("/body.bin"), "https", "http, HTTPS", 5, ""},
      {secure("/files/body.bin"), "https", "gopher,file", 5, ""},
      {secure("/hops?n=1"), "gopher", all, 5, ""},
      // Names in any case, with blanks.
      {to(secure("/files/body.bin")), " HTTPS ", all, 5, awkwardBody()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " [" + c.schemes + "] [" + c.addressSchemes + "] " + std::to_string(c.maxRedirects));
    Options options = quick();
    options.extraCaFile = cert + ".pem";
    options.redirectSchemes = c.schemes;
    options.schemes = c.addressSchemes;
    options.maxRedirects = c.maxRedirects;
    std::string body = "stale";
    const Result r = fetchToMemory(c.url, body, options);
    if (c.body.empty()) {
      EXPECT_EQ(r.failure, Failure::Refused) << r.message;
      EXPECT_EQ(body, "");
      EXPECT_FALSE(r.message.empty());
    } else {
      EXPECT_TRUE(r.ok()) << r.message;
      EXPECT_EQ(body, c.body);
    }
  }

  // Without narrower options any of the three schemes, and ten redirects.
  Options plain = quick();
  plain.extraCaFile = cert + ".pem";
  std::string body;
  const Result ten = fetchToMemory(secure("/hops?n=10"), body, plain);
  EXPECT_TRUE(ten.ok()) << ten.message;
  EXPECT_EQ(body, "arrived");
  EXPECT_EQ(fetchToMemory(secure("/hops?n=11"), body, plain).failure, Failure::Refused);
}
