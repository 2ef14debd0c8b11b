/*
 * Tests CoreNetwork downloads against a loopback HTTP server that serves a scratch folder. It
 * checks downloads into memory and into a file, and how failures are sorted: server error, too
 * large, timeout and refused redirect. It also checks that the time limit holds and that a failed
 * file download leaves the old file alone. One server and one folder are shared by all tests of
 * the suite.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/winpath/WinPath.h"
#include "suite/core/Core.h"
#include "suite/core/CoreNetwork.h"
#include "testing/TestFiles.h"
#include "testing/http/LoopbackHttpServer.h"

using namespace vix;
using vix::testing::LoopbackHttpServer;
using vix::testing::readFile;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// What /bytes?size=N sends.
std::string patternBytes(size_t size) {
  std::string body(size, '\0');
  // Byte i is i mod 256, so 300001 bytes repeat 0 to 255 and any lost or reordered chunk shows.
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i & 0xFF);
  return body;
}

class CoreNet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Proxy variables are removed so that requests to the loopback address go straight to the
    // server.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
      unsetenv(name);
    }
    scratch_ = new ScratchFolder("core-net");
    // The length 11 is given because the header holds NUL bytes that a plain literal would cut
    // short.
    std::ofstream(scratch_->at("shot.jpg"), std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    try {
      http_ = new LoopbackHttpServer(scratch_->path());
    } catch (const std::exception& e) {
      // A server that fails to start is recorded, not thrown, so each test fails in SetUp with the
      // reason.
      problem_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    delete http_;
    delete scratch_;
  }
  void SetUp() override { ASSERT_TRUE(http_) << "loopback server did not start: " << problem_; }
  static Text url(const std::string& path) { return fromUtf8(http_->url("http", path)); }

  static inline std::string problem_;
  static inline ScratchFolder* scratch_ = nullptr;
  static inline LoopbackHttpServer* http_ = nullptr;
};

}  // namespace

TEST_F(CoreNet, DownloadsIntoMemory) {
  CoreNetwork& net = core().net();
  EXPECT_EQ(net.download(url("/files/shot.jpg")), readFile(scratch_->at("shot.jpg")));
  // A chunked body of 300001 bytes with a max of 0 and 20 seconds arrives whole, so a max of 0
  // sets no size cap here.
  EXPECT_EQ(net.download(url("/bytes?size=300001&chunked=1"), 0, 20), patternBytes(300001));
  EXPECT_TRUE(net.lastResult().ok());

  struct Failing {
    std::string path;
    int64_t maxBytes;
    double seconds;
    transfer::Failure failure;
  } cases[] = {
      {"/files/missing.jpg", 0, 0, transfer::Failure::Server},
      {"/status/500", 0, 0, transfer::Failure::Server},
      {"/bytes?size=5000", 4999, 0, transfer::Failure::TooLarge},
      {"/bytes?size=5000&chunked=1", 1000, 0, transfer::Failure::TooLarge},
      {"/stall?size=100", 0, 1.0, transfer::Failure::Timeout},
      {"/redirect?to=file:///etc/passwd", 0, 0, transfer::Failure::Refused},
  };
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(net.download(url(c.path), c.maxBytes, c.seconds), "");
    EXPECT_EQ(net.lastResult().failure, c.failure) << net.lastResult().message;
    // The limit holds (bounded generously: this is no speed test).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
  // Text that is not a URL returns "" and sets a failing lastResult.
  EXPECT_EQ(net.download(u"no address at all"), "");
  EXPECT_FALSE(net.lastResult().ok());
}

TEST_F(CoreNet, DownloadsToAFileReplaceItOnlyWhenComplete) {
  CoreNetwork& net = core().net();
  const std::string target = scratch_->at("mirror/screenshot.jpg");
  fs::create_directories(scratch_->at("mirror"));
  const Text file = winpath::toWindows(target);

  ASSERT_TRUE(net.downloadFile(url("/files/shot.jpg"), file));
  EXPECT_EQ(readFile(target), readFile(scratch_->at("shot.jpg")));
  ASSERT_TRUE(net.downloadFile(url("/bytes?size=70000"), file));
  EXPECT_EQ(readFile(target), patternBytes(70000));

  for (const std::string path : {"/status/404", "/bytes?size=100000", "/stall?size=100"}) {
    SCOPED_TRACE(path);
    // Each failure (404, 100000 bytes against a cap of 50000, a stall past 1 second) returns false
    // and leaves the 70000-byte copy as it was.
    EXPECT_FALSE(net.downloadFile(url(path), file, 50000, 1.0));
    EXPECT_EQ(readFile(target), patternBytes(70000));
  }
  // Nothing but the target is left in its folder.
  int entries = 0;
  // Exactly one entry means no partial or temporary file is left beside the target.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch_->at("mirror"))) ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(net.downloadFile(url("/files/shot.jpg"), winpath::toWindows(scratch_->at("nowhere/x.jpg"))));
  // A download into a missing folder fails without creating that folder.
  EXPECT_FALSE(fs::exists(scratch_->at("nowhere")));
}
