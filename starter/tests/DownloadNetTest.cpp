// The download driver against the loopback update server over HTTP and HTTPS: stored files
// with their size test and times, returned replies (error pages included), retries on short
// and cut replies, a missing length, an error status for a file, packed and stored "ZIP!"
// replies and refused blocks, the abort button during the third attempt, the stall bound, the
// least speed,
// credentials, and certificates trusted only through the test's own authority.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTimer>
#include <filesystem>
#include <fstream>

#include "files/mdl_FileTool.h"
#include "platform/runtime/Variant.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/update/frm_Download.h"
#include "starter/update/mdl_Download.h"
#include "testing/UpdateServerFixture.h"

#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::readFile;
using vix::testing::ScratchFolder;
using vix::testing::UpdateServer;
namespace fs = std::filesystem;

namespace {

const std::string kQuickLzData = std::string(VIX_SOURCE_DIR) + "/../shared/testdata/quicklz/";

// Every byte value, so nothing of the reply may be read as text.
std::string sampleBytes(size_t pSize) {
  std::string bytes(pSize, '\0');
  for (size_t i = 0; i < pSize; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class DownloadNet : public ::testing::Test {
 protected:
  void SetUp() override {
    useGuiApp();
    DOWNLOADCLOSE();
    saved_ = downloadSetup();
    downloadSetup().retryWaitSeconds = 0;
    downloadSetup().fileLine = [this](const Text& pLine) { lines_.push_back(toUtf8(pLine)); };
    gDownloadAborted = false;
    savedBase_ = gBasePath;
    gBasePath = winpath::toWindows(target_.path()) + u"\\";
    fs::create_directories(root_.at("update/APPS/Notizen/Bin"));
    std::ofstream(root_.at("update/APPS/Notizen/Bin/Notizen.exe"), std::ios::binary) << sampleBytes(70000);
    std::ofstream(root_.at("update/hello.txt"), std::ios::binary) << "Hello Hello Hello Hello";
  }
  void TearDown() override {
    DOWNLOADCLOSE();
    downloadSetup() = saved_;
    gDownloadAborted = false;
    gBasePath = savedBase_;
  }

  // A file download of pPath from the server into the target folder, as the update does it.
  Variant fetchFile(const UpdateServer& pServer, const std::string& pPath, int32_t pSize, double pDate = 0) {
    return DOWNLOAD(fromUtf8(pServer.url(pPath)), localName(pPath), pDate, pSize, 1, 1, 0, pSize, false, u"",
                    u"", fromUtf8(pPath));
  }
  Variant fetchDirect(const UpdateServer& pServer, const std::string& pPath) {
    return DOWNLOAD(fromUtf8(pServer.url(pPath)), u"DIRECT", 0, 0, 0, 0, 0, 0, true, u"", u"", u"");
  }
  Text localName(const std::string& pPath) { return winpath::toWindows(target_.path() + pPath); }
  std::string stored(const std::string& pPath) { return readFile(target_.path() + pPath); }
  bool exists(const std::string& pPath) { return fs::exists(target_.path() + pPath); }

  ScratchFolder root_{"vix-update-root"};
  ScratchFolder target_{"vix-update-target"};
  std::vector<std::string> lines_;
  DownloadSetup saved_;
  Text savedBase_;
};

constexpr const char* kExe = "/update/APPS/Notizen/Bin/Notizen.exe";

TEST_F(DownloadNet, StoresTheFileOverEitherSchemeWithItsTimes) {
  for (UpdateServer::Scheme scheme : {UpdateServer::Scheme::http, UpdateServer::Scheme::https}) {
    SCOPED_TRACE(scheme == UpdateServer::Scheme::https ? "https" : "http");
    UpdateServer server(root_.path(), scheme);
    const double date = 46005.5;  // 15.12.2025 12:00:00
    const Variant result = fetchFile(server, kExe, 70000, date);
    ASSERT_EQ(result.scalarType(), vtBoolean);
    EXPECT_TRUE(result.toBool());
    // The times before the content: reading it moves the access time.
    EXPECT_DOUBLE_EQ(mdl_FileTool::FILEDATE(localName(kExe), mdl_FileTool::kModified), date);
    EXPECT_DOUBLE_EQ(mdl_FileTool::FILEDATE(localName(kExe), mdl_FileTool::kAccessed), date);
    EXPECT_DOUBLE_EQ(mdl_FileTool::FILEDATE(localName(kExe), mdl_FileTool::kCreated), date);
    EXPECT_EQ(stored(kExe), sampleBytes(70000));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].line, std::string("GET ") + kExe + " HTTP/1.1");
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].header("Authorization"), "");
    fs::remove(target_.path() + kExe);
  }
}

TEST_F(DownloadNet, ReturnsTheReplyAndWritesNothingForDirect) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::https);
  std::ofstream(root_.at("answer.txt"), std::ios::binary) << "2026-12-01 10:00:00\r\nURL=x\r\n\xe4\x80";
  server.setControl(R"({"answer": "answer.txt"})");
  const std::string query = "/update/updater.php?package=vixsuite&serial=";
  const Variant answer = fetchDirect(server, query);
  ASSERT_EQ(answer.scalarType(), vtString);
  // One character per byte, by the ANSI code page.
  EXPECT_EQ(answer.toText(), u"2026-12-01 10:00:00\r\nURL=x\r\n\u00e4\u20ac");
  EXPECT_TRUE(fs::is_empty(target_.path()));
  // The address is the name shown, cut to its last 37 characters.
  const std::string address = server.url(query);
  EXPECT_EQ(lines_, std::vector<std::string>{"..." + address.substr(address.size() - 37)});
}

TEST_F(DownloadNet, DirectKeepsTheErrorPageButAFileWithAnErrorStatusFails) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  server.setControl(
      R"({"rules": {"/update/updater.php": {"status": 404}, "/update/hello.txt": {"status": 404}}})");
  const Variant page = fetchDirect(server, "/update/updater.php?package=vixsuite");
  EXPECT_NE(page.toText().find(u"Error 404"), Text::npos);
  EXPECT_EQ(server.count("/update/updater.php"), 1);

  EXPECT_TRUE(fetchFile(server, "/update/hello.txt", 0).isEmpty());
  EXPECT_EQ(server.count("/update/hello.txt"), 5);
  EXPECT_FALSE(exists("/update/hello.txt"));
}

TEST_F(DownloadNet, RepeatsShortAndCutRepliesUpToFiveAttempts) {
  struct Case {
    const char* rule;
    int32_t size;
    size_t storedSize;  // 0: no value, nothing left behind
    int requests;
  };
  const Case cases[] = {
      {R"("short": 2)", 70000, 70000, 3},             // two replies one byte short, then the whole file
      {R"("short": 5)", 70000, 0, 5},                 // short every time
      {R"("short": 5)", 69999, 69999, 1},             // long enough for the size given
      {R"("short": 5, "shortBy": 10)", 0, 69990, 1},  // no size given: the announced length holds
      {R"("cut": 2)", 70000, 70000, 3},               // connection closed before the announced end
      {R"("cut": 2)", 0, 70000, 3},
      {R"("failFirst": 4)", 70000, 70000, 5},  // no answer four times
      {R"("failFirst": 5)", 70000, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " size " + std::to_string(c.size));
    // A server per case: its "first N" rules count from its start.
    UpdateServer server(root_.path(), UpdateServer::Scheme::http);
    server.setControl(std::string(R"({"rules": {")") + kExe + R"(": {)" + c.rule + "}}}");
    const Variant result = fetchFile(server, kExe, c.size);
    if (c.storedSize > 0) {
      EXPECT_TRUE(result.toBool());
      EXPECT_EQ(stored(kExe), sampleBytes(70000).substr(0, c.storedSize));
    } else {
      EXPECT_TRUE(result.isEmpty());
      EXPECT_FALSE(exists(kExe));
    }
    EXPECT_EQ(server.count(kExe), c.requests);
    fs::remove(target_.path() + kExe);
  }
}

TEST_F(DownloadNet, WithoutALengthTheSizeTestIsSkipped) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  server.setControl(std::string(R"({"rules": {")") + kExe +
                    R"(": {"nolength": true, "short": 9, "shortBy": 5}}})");
  EXPECT_TRUE(fetchFile(server, kExe, 0).toBool());
  EXPECT_EQ(stored(kExe), sampleBytes(70000).substr(0, 69995));
  EXPECT_EQ(server.count(kExe), 1);
  // A size from the file line still holds.
  EXPECT_TRUE(fetchFile(server, kExe, 70000).isEmpty());
  EXPECT_EQ(server.count(kExe), 6);
}

TEST_F(DownloadNet, PacksOfTheReferenceLibraryAreStoredUnpacked) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  for (const char* name : {"one_byte", "hello", "german_cp1252", "updatelist", "zeros70k", "mixed300k"}) {
    for (const char* kind : {"v150-l1", "v150-l2", "v150-l3", "v14x-l1"}) {
      const std::string block = kQuickLzData + name + "." + kind + ".qlz";
      SCOPED_TRACE(block);
      server.setControl(std::string(R"({"rules": {"/update/hello.txt": {"zip": "block", "block": ")") +
                        block + R"("}}})");
      const std::string raw = readFile(kQuickLzData + name + ".raw");
      // No size given: the block's own unpacked size is the size test's measure.
      EXPECT_TRUE(fetchFile(server, "/update/hello.txt", 0).toBool());
      EXPECT_EQ(stored("/update/hello.txt"), raw);
      EXPECT_TRUE(fetchFile(server, "/update/hello.txt", static_cast<int32_t>(raw.size())).toBool());
      EXPECT_EQ(stored("/update/hello.txt"), raw);
      EXPECT_EQ(fetchDirect(server, "/update/hello.txt").toText(), fromAnsi(raw));
    }
  }
  EXPECT_EQ(server.count("/update/hello.txt"), 6 * 4 * 3);
}

TEST_F(DownloadNet, StoredBlocksAndLookAlikes) {
  const std::string random = readFile(kQuickLzData + "random100k.raw");
  std::ofstream(root_.at("update/random.bin"), std::ios::binary) << random;
  std::ofstream(root_.at("update/lower.txt"), std::ios::binary) << "zip!not packed";
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  server.setControl(R"({"rules": {"/update/random.bin": {"zip": "stored"}}})");
  // The stored block is longer than its data: the packed length as measure would fail it.
  EXPECT_TRUE(fetchFile(server, "/update/random.bin", 0).toBool());
  EXPECT_EQ(stored("/update/random.bin"), random);
  EXPECT_EQ(server.count("/update/random.bin"), 1);
  // Only "ZIP!" in capitals marks a packed reply.
  EXPECT_TRUE(fetchFile(server, "/update/lower.txt", 0).toBool());
  EXPECT_EQ(stored("/update/lower.txt"), "zip!not packed");
  // VixStarterAlt keeps every reply as received.
  downloadSetup().unpack = false;
  EXPECT_TRUE(fetchFile(server, "/update/random.bin", 0).toBool());
  const std::string packed = stored("/update/random.bin");
  EXPECT_EQ(packed.substr(0, 4), "ZIP!");
  EXPECT_EQ(packed.size(), 4 + 9 + random.size());
}

TEST_F(DownloadNet, ARefusedBlockIsAFailedAttempt) {
  const std::string block = readFile(kQuickLzData + "updatelist.v150-l2.qlz");
  std::string wrongSize = block;
  wrongSize[5] = static_cast<char>(wrongSize[5] + 1);  // unpacked size one byte more than the body gives
  const std::pair<const char*, std::string> damaged[] = {
      {"half", block.substr(0, block.size() / 2)},
      {"header only", block.substr(0, 5)},
      {"wrong size", wrongSize},
  };
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  int before = 0;
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    const std::string file = server.scratch() + "/damaged.qlz";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    server.setControl(std::string(R"({"rules": {"/update/hello.txt": {"zip": "block", "block": ")") + file +
                      R"("}}})");
    EXPECT_TRUE(fetchFile(server, "/update/hello.txt", 0).isEmpty());
    EXPECT_FALSE(exists("/update/hello.txt"));
    EXPECT_TRUE(fetchDirect(server, "/update/hello.txt").isEmpty());
    EXPECT_EQ(server.count("/update/hello.txt") - before, 10);
    before = server.count("/update/hello.txt");
  }
}

TEST_F(DownloadNet, AbortDuringTheThirdAttemptEndsAtOnce) {
  // The abort button, and the close box that stands for it.
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "abort button");
    UpdateServer server(root_.path(), UpdateServer::Scheme::http);
    server.setControl(std::string(R"({"rules": {")") + kExe + R"(": {"failFirst": 2, "stall": true}}})");
    // Only the abort may end the third attempt.
    downloadSetup().stallTime = std::chrono::seconds(60);
    gDownloadAborted = false;
    lines_.clear();
    downloadSetup().fileLine = [&](const Text&) {
      lines_.push_back("start");
      if (lines_.size() != 3) return;
      // Pressed once the server holds the third request (at the latest after 10 seconds).
      auto* poll = new QTimer();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      QObject::connect(poll, &QTimer::timeout, [poll, closeBox, until, &server] {
        if (server.count(kExe) < 3 && std::chrono::steady_clock::now() < until) return;
        poll->stop();
        poll->deleteLater();
        frm_Download& form = downloadWindow();
        if (closeBox) {
          form.close();
        } else {
          form.but_Abort->click();
        }
      });
      poll->start(50);
    };
    EXPECT_TRUE(fetchFile(server, kExe, 70000).isEmpty());
    EXPECT_TRUE(gDownloadAborted);
    EXPECT_EQ(lines_.size(), 3u);
    EXPECT_EQ(server.count(kExe), 3);
    EXPECT_FALSE(exists(kExe));
    EXPECT_TRUE(downloadWindow().ABORTED);

    // Until the window is unloaded every download ends as aborted, without a request.
    EXPECT_TRUE(fetchFile(server, "/update/hello.txt", 0).isEmpty());
    EXPECT_EQ(server.count("/update/hello.txt"), 0);
    DOWNLOADCLOSE();
    EXPECT_TRUE(fetchFile(server, "/update/hello.txt", 0).toBool());
    EXPECT_FALSE(downloadWindow().ABORTED);
    EXPECT_TRUE(gDownloadAborted);  // never cleared
    DOWNLOADCLOSE();
  }
}

TEST_F(DownloadNet, AStalledReplyEndsTheAttemptAfterTheStallTime) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  server.setControl(std::string(R"({"rules": {")") + kExe + R"(": {"stall": true}}})");
  downloadSetup().stallTime = std::chrono::milliseconds(300);
  EXPECT_TRUE(fetchFile(server, kExe, 0).isEmpty());
  // Five attempts; on a busy machine the server may not have logged the last request before
  // its attempt ran out, so its count is only bounded.
  EXPECT_EQ(lines_.size(), 5u);
  EXPECT_GE(server.count(kExe), 1);
  EXPECT_LE(server.count(kExe), 5);
  EXPECT_FALSE(exists(kExe));
  EXPECT_FALSE(gDownloadAborted);
}

// A reply that trickles in never trips the stall bound; the least speed ends each attempt.
TEST_F(DownloadNet, ATricklingReplyEndsTheAttemptBelowTheLeastSpeed) {
  EXPECT_EQ(DownloadSetup{}.lowSpeedBytes, 1024);
  EXPECT_EQ(DownloadSetup{}.lowSpeedTime, std::chrono::seconds(30));
  std::ofstream(root_.at("slow.bin"), std::ios::binary) << std::string(400, 's');
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  // 50 bytes a second: 8 seconds for the whole file, far below 1 KB/s.
  server.setControl(std::string(R"({"rules": {")") + kExe + R"(": {"body": "slow.bin", "trickle": 20}}})");
  downloadSetup().lowSpeedTime = std::chrono::seconds(1);
  EXPECT_TRUE(fetchFile(server, kExe, 0).isEmpty());
  EXPECT_EQ(lines_.size(), 5u);
  EXPECT_FALSE(exists(kExe));
  EXPECT_FALSE(gDownloadAborted);
}

TEST_F(DownloadNet, HttpsTrustsOnlyTheGivenAuthority) {
  // Another authority beside the system's: the client reads that small file, not the whole
  // system bundle, which a sanitized build (whole stacks on every allocation) takes seconds
  // to parse on each attempt.
  UpdateServer elsewhere(root_.path(), UpdateServer::Scheme::https);
  UpdateServer server(root_.path(), UpdateServer::Scheme::https);
  const std::string ca = getenv("VIX_CA_FILE");
  setenv("VIX_CA_FILE", elsewhere.caFile().c_str(), 1);
  EXPECT_TRUE(fetchFile(server, "/update/hello.txt", 0).isEmpty());
  EXPECT_TRUE(fetchDirect(server, "/update/hello.txt").isEmpty());
  EXPECT_TRUE(server.requests().empty());  // no request got past the handshake
  EXPECT_FALSE(exists("/update/hello.txt"));
  setenv("VIX_CA_FILE", ca.c_str(), 1);
  EXPECT_TRUE(fetchFile(server, "/update/hello.txt", 0).toBool());
  EXPECT_EQ(stored("/update/hello.txt"), "Hello Hello Hello Hello");
  // The scheme of the address decides: plain HTTP to the TLS port gets no file.
  const std::string plain = "http://" + server.host() + "/update/hello.txt";
  EXPECT_TRUE(DOWNLOAD(fromUtf8(plain), u"DIRECT", 0, 0, 0, 0, 0, 0, true, u"", u"", u"").isEmpty());
}

TEST_F(DownloadNet, NamesCredentialsAndTargetFolders) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  // Backslashes in the address become slashes, slashes in the name backslashes; a name
  // without a drive lies below the suite root, with its folders made as needed.
  const Text address = fromUtf8("http://" + server.host()) + u"\\update\\hello.txt";
  EXPECT_TRUE(
      DOWNLOAD(address, u"_update/Apps/Neu/hello.txt", 0, 23, 2, 3, 100, 1000, true, u"anna", u"geheim", u"")
          .toBool());
  EXPECT_EQ(stored("/_update/Apps/Neu/hello.txt"), "Hello Hello Hello Hello");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].line, "GET /update/hello.txt HTTP/1.1");
  EXPECT_EQ(requests[0].header("Authorization"), "Basic YW5uYTpnZWhlaW0=");
  // The local name is shown, cut to its last 37 characters, with the series count.
  const std::string local = toUtf8(gBasePath) + "_update\\Apps\\Neu\\hello.txt";
  EXPECT_EQ(lines_, std::vector<std::string>{"..." + local.substr(local.size() - 37) + " (2 von 3)"});
  // A file that is replaced keeps no old bytes.
  std::ofstream(target_.at("_update/Apps/Neu/hello.txt"), std::ios::binary) << std::string(500, 'x');
  EXPECT_TRUE(
      DOWNLOAD(address, u"_update\\Apps\\Neu\\hello.txt", 0, 0, 0, 0, 0, 0, true, u"", u"", u"").toBool());
  EXPECT_EQ(stored("/_update/Apps/Neu/hello.txt"), "Hello Hello Hello Hello");
  EXPECT_EQ(fs::directory_iterator(target_.at("_update/Apps/Neu"))->path().filename(), "hello.txt");
}

TEST_F(DownloadNet, AFailedAttemptLeavesTheOldFileAndNoTemporary) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  server.setControl(std::string(R"({"rules": {")") + kExe + R"(": {"cut": 5}}})");
  fs::create_directories(target_.path() + "/update/APPS/Notizen/Bin");
  std::ofstream(target_.path() + kExe, std::ios::binary) << "old";
  EXPECT_TRUE(fetchFile(server, kExe, 70000).isEmpty());
  EXPECT_EQ(stored(kExe), "old");
  const fs::path folder = fs::path(target_.path() + kExe).parent_path();
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  // The next whole reply replaces it, and again nothing else is left in the folder.
  server.setControl("{}");
  EXPECT_TRUE(fetchFile(server, kExe, 70000).toBool());
  EXPECT_EQ(stored(kExe), sampleBytes(70000));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
