/*
 * Tests how cls_File and cls_FileNAB open http and ftp addresses that loopback servers serve from
 * a scratch www folder holding body.bin. A successful OPENURL in a reading mode downloads the body
 * into a temporary copy named pru_inet_N.tmp. Later reads use that copy, and CLOSEURL or the next
 * OPENURL deletes it. A failed fetch raises kFetchFailed, leaves no copy and keeps the file that
 * was open before. The fixture shortens the shared transfer timeouts so that a silent listener
 * fails within seconds.
 */
#include <filesystem>

#include "files/cls_File.h"
#include "files/cls_FileNAB.h"
#include "files/frm_ResourceFile.h"
#include "files/tests/FileFixture.h"
#include "testing/LoopbackServers.h"
#include "testing/http/LoopbackHttpServer.h"

using namespace vix;
using vix::filetest::failureOf;
using vix::testing::LoopbackHttpServer;
using vix::testing::LoopbackServer;
using vix::testing::SilentListener;

namespace {

// The runtime keeps every source in upper case.
constexpr char kFetchFailed[] = "4000 FILE_OPEN_xxx: Can't get internet file";

// Every byte value, line ends and NULs among them.
std::string awkwardBody() {
  // Eight rounds of all 256 byte values plus four line-end bytes give 8 × 260 = 2080 bytes, so any
  // line-end translation or stop at a NUL changes the copy.
  std::string body;
  for (int round = 0; round < 8; ++round) {
    for (int b = 0; b < 256; ++b) body += static_cast<char>(b);
    body += "\r\n\n\r";
  }
  return body;
}

class FileNet : public vix::filetest::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    std::filesystem::create_directory(scratch_ / "www");
    std::ofstream(scratch_ / "www" / "body.bin", std::ios::binary) << awkwardBody();
    // options() returns a reference to settings that outlive this test, so a copy is kept before
    // the timeouts are shortened and TearDown puts it back.
    saved_ = resourceFile().options();
    resourceFile().options().connectTimeout = std::chrono::seconds(5);
    resourceFile().options().lowSpeedTime = std::chrono::seconds(1);
    resourceFile().options().wholeWait = std::chrono::seconds(3);
  }
  void TearDown() override {
    resourceFile().options() = saved_;
    FileFixture::TearDown();
  }
  template <class Server>
  Text address(const Server& pServer, const std::string& pScheme, const std::string& pPath) {
    return fromUtf8(pServer.url(pScheme, pPath));
  }
  std::string www() const { return (scratch_ / "www").string(); }

  transfer::Options saved_;
};

TEST_F(FileNet, HttpBodyArrivesByteForByteInACopyThatClosingDeletes) {
  LoopbackHttpServer http(www());
  cls_File f;
  // The download happens inside OPENURL; toAnsi turns READALL's text back into raw bytes for
  // comparison.
  f.OPENURL(address(http, "http", "/files/body.bin"), 1);
  EXPECT_EQ(toAnsi(f.READALL()), awkwardBody());
  const auto copies = temporaries();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_THAT(copies[0], ::testing::MatchesRegex("pru_inet_[0-9]+\\.tmp"));
  f.CLOSEURL();
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(FileNet, FtpInCapitalsInBinaryModeAndReopeningDeletesTheCopy) {
  LoopbackServer ftp("loopback_ftp.py", {www()});
  put("local.txt", "l\r\n");
  cls_File f;
  // The scheme is accepted in capitals, and mode 5 leaves line ends untouched, so the body still
  // matches exactly.
  f.OPENURL(address(ftp, "FTP", "/body.bin"), 5);
  EXPECT_EQ(toAnsi(f.READALL()), awkwardBody());
  EXPECT_EQ(temporaries().size(), 1u);
  // Opening a local file deletes the fetched copy at once, not at CLOSEURL, and only reads
  // local.txt.
  f.OPENURL(win("local.txt"), 1);
  EXPECT_TRUE(temporaries().empty());
  f.CLOSEURL();
  EXPECT_EQ(get("local.txt"), "l\r\n");
}

TEST_F(FileNet, AFailedFetchLeavesNoCopyAndTheOpenFileAsItWas) {
  LoopbackHttpServer http(www());
  SilentListener silent;
  put("local.txt", "one\r\ntwo\r\n");
  cls_File f;
  f.OPENURL(win("local.txt"), 1, u"pw");
  Text line;
  f.READLINE(line);
  // Four different failures: a missing file under an upper-case scheme, a server error status, a
  // redirect to a file address, and a listener that never answers until the short timeouts cut it
  // off.
  const Text failing[] = {
      address(http, "HTTP", "/files/missing.bin"),
      address(http, "http", "/status/500"),
      address(http, "http", "/redirect?to=file:///etc/passwd"),
      fromUtf8("http://127.0.0.1:" + std::to_string(silent.port()) + "/never"),
  };
  for (const Text& url : failing) {
    EXPECT_EQ(failureOf([&] { f.OPENURL(url, 1); }), kFetchFailed) << toUtf8(url);
    EXPECT_TRUE(temporaries().empty());
  }
  // The file opened before is still open at its second line, so a failed fetch never drops the old
  // file.
  f.READLINE(line);
  EXPECT_EQ(line, u"two");
}

TEST_F(FileNet, AFailedFetchLeavesTheSectionOfAUniversalFileBeingWritten) {
  LoopbackHttpServer http(www());
  cls_FileNAB nab;
  nab.OPENURL(win("w.nab"), 2);
  nab.STORESECTION(0, u"P");
  // Section P stays open through the failure, so the later STORE lands inside it.
  EXPECT_EQ(failureOf([&] { nab.OPENURL(address(http, "http", "/files/missing.bin"), 1); }), kFetchFailed);
  nab.STORE(u"a", Variant(int32_t(1)));
  nab.CLOSEURL();
  EXPECT_EQ(get("w.nab"), "properties P {\r\n    a = 1;\r\n};\r\n\r\n\r\n");
  EXPECT_TRUE(temporaries().empty());

  // A fetch that succeeds ends the section before the old file closes.
  nab.OPENURL(win("w.nab"), 2);
  nab.STORESECTION(1, u"H");
  nab.OPENURL(address(http, "http", "/files/body.bin"), 1);
  EXPECT_EQ(nab.size(), static_cast<int32_t>(awkwardBody().size()));
  nab.CLOSEURL();
  EXPECT_EQ(get("w.nab"), "hex H {\r\n};\r\n\r\n\r\n");
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(FileNet, SecureAndOutputAddressesAreLocalPaths) {
  LoopbackHttpServer http(www());
  cls_File f;
  // An https address is not fetched but taken as a local path, and opening it fails with an error
  // text starting "53 ".
  EXPECT_THAT(failureOf([&] { f.OPENURL(address(http, "https", "/files/body.bin"), 1); }),
              ::testing::StartsWith("53 "));
  // Writing modes never fetch: the address names a local file, which here cannot be made.
  EXPECT_NE(failureOf([&] { f.OPENURL(address(http, "http", "/files/body.bin"), 2); }), "");
  EXPECT_TRUE(temporaries().empty());
}

// Random draws alone would miss the one free name about once in seven fetches. A name that
// differs only in case is taken, as on Windows.
TEST_F(FileNet, TheCopyFindsTheLastFreeNameAndFailsOnlyWhenAllAreTaken) {
  LoopbackHttpServer http(www());
  const auto temp = scratch_ / "temp";
  const auto copyName = [&](int pNumber) { return temp / ("pru_inet_" + std::to_string(pNumber) + ".tmp"); };
  // Names 0 to 9999 are filled except 4711 and 42; the upper-case file for 42 then takes that too,
  // leaving 4711 the only free name.
  for (int n = 0; n < 10000; ++n) {
    if (n != 4711 && n != 42) std::ofstream(copyName(n)) << "alt";
  }
  std::ofstream(temp / "PRU_INET_42.TMP") << "alt";
  // Ten rounds make a lucky hit unlikely; each must land on 4711 and delete it at CLOSEURL.
  for (int round = 0; round < 10; ++round) {
    cls_File f;
    f.OPENURL(address(http, "http", "/files/body.bin"), 1);
    EXPECT_EQ(std::filesystem::file_size(copyName(4711)), awkwardBody().size()) << round;
    f.CLOSEURL();
    EXPECT_FALSE(std::filesystem::exists(copyName(4711))) << round;
  }

  std::ofstream(copyName(4711)) << "alt";
  cls_File f;
  EXPECT_EQ(failureOf([&] { f.OPENURL(address(http, "http", "/files/body.bin"), 1); }), kFetchFailed);
  // Now every name is taken: 9998 lower-case files, PRU_INET_42.TMP and pru_inet_4711.tmp make
  // 10000, and the failed fetch neither adds nor overwrites one.
  EXPECT_EQ(temporaries().size(), 10000u);
  EXPECT_EQ(get("temp/pru_inet_4711.tmp"), "alt");
  EXPECT_EQ(get("temp/pru_inet_0.tmp"), "alt");
  EXPECT_FALSE(std::filesystem::exists(copyName(42)));
}

}  // namespace
