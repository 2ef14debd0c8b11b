// The update check with the real download driver against the loopback update server, over
// HTTPS and HTTP: the query as the server receives it, answers with key lines in any case and
// comments, list stamps equal to and later than the last update, file lines for installed and
// missing applications, "Error 404", "ERR:", no answer, the fallback to HTTP only with
// the machine value "UpdateAllowHttp", and redirects of the query and of the files, which
// never leave HTTPS without that value, never lead to files or FTP, and are at most five.
#include <gtest/gtest.h>

#include <QWidget>
#include <fstream>

#include "starter/tests/UpdateFixture.h"
#include "starter/update/WindowDownload.h"
#include "starter/update/mdl_Download.h"
#include "testing/TestFiles.h"
#include "testing/UpdateServerFixture.h"

#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ScratchFolder;
using vix::testing::UpdateServer;

namespace {

constexpr const char* kStamp = "2026-12-10 08:00:00";
const std::string kNoSource =
    "error: Beim Versuch Updates zu suchen ist ein Fehler aufgetreten. Die Update-Quelle scheint nicht "
    "korrekt zu "
    "sein [E076]";

class UpdateCheckNet : public vix::testing::UpdateSandbox {
 protected:
  void SetUp() override {
    useGuiApp();
    UpdateSandbox::SetUp();
    saved_ = downloadSetup();
    downloadSetup().retryWaitSeconds = 0;
    gDownloadAborted = false;
    lastUpdate(u"2026-11-01 00:00:00");
    std::filesystem::create_directories(root_.at("files/APPS/Notizen/Bin"));
    std::ofstream(root_.at("files/APPS/Notizen/Bin/Notizen.exe"), std::ios::binary) << "notes, version 2";
    useRealDriver();
  }
  void TearDown() override {
    vix::starter::DOWNLOADCLOSE();
    downloadSetup() = saved_;
    gDownloadAborted = false;
    UpdateSandbox::TearDown();
  }
  void useRealDriver() {
    starter_->setDownloader(std::make_shared<WindowDownload>(*starter_));
    downloadSetup().retryWaitSeconds = 0;
  }
  // The server's answer to every query.
  void serveAnswer(const UpdateServer& pServer, const std::string& pAnswer) {
    std::ofstream(root_.at("answer.txt"), std::ios::binary) << pAnswer;
    pServer.setControl(R"({"answer": "answer.txt"})");
    machine(u"UpdateHost", fromUtf8(pServer.host()));
  }
  std::string fileLine(const std::string& pPath, const std::string& pSize) {
    return std::string(kStamp) + "\t" + pPath + "\t" + pSize;
  }

  ScratchFolder root_{"vix-update-root"};
  DownloadSetup saved_;
};

TEST_F(UpdateCheckNet, QueriesOverHttpsAndInstallsTheFilesOfInstalledApplications) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::https);
  serveAnswer(server, answer({"# Vix Update", "url = " + server.url("/files"), "UserName=kunde",
                              "password = geheim", kStamp, fileLine("Apps\\Notizen\\Bin\\Notizen.exe", "16"),
                              fileLine("Apps\\Fremd\\Bin\\Fremd.exe", "5")}));
  windows_.answers = {6};
  starter_->UPDATEMODE = 1;
  EXPECT_TRUE(check());

  EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "notes, version 2");
  EXPECT_EQ(stampOf("Apps/Notizen/Bin/Notizen.exe"), kStamp);
  EXPECT_FALSE(exists("Apps/Fremd"));
  EXPECT_FALSE(exists("_update"));
  EXPECT_EQ(lastUpdate(), kStamp);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].line.rfind("GET /update/updater.php?package=vixsuite&serial=SN%201&computer=", 0), 0u)
      << requests[0].line;
  EXPECT_NE(requests[0].line.find("&version=2 HTTP/1.1"), std::string::npos) << requests[0].line;
  EXPECT_EQ(requests[0].header("Authorization"), "");
  EXPECT_EQ(requests[1].line, "GET /files/Apps/Notizen/Bin/Notizen.exe HTTP/1.1");
  EXPECT_EQ(requests[1].header("Authorization"), "Basic a3VuZGU6Z2VoZWlt");
  EXPECT_EQ(server.count("/files/Apps/Fremd/Bin/Fremd.exe"), 0);
  // The download window names the file in the splash window's file line.
  EXPECT_EQ(toUtf8(splash_.lines[StarterSplash::Line::file]), "Apps\\Notizen\\Bin\\Notizen.exe (1 von 1)");
}

TEST_F(UpdateCheckNet, ComparesTheListStampWithTheLastUpdate) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::https);
  for (const auto& [stamp, installs] : {std::pair{"2026-11-01 00:00:00", false},
                                        {"2026-10-01 00:00:00", false},
                                        {"2026-11-01 00:00:01", true}}) {
    SCOPED_TRACE(stamp);
    file("Apps/Notizen/Bin/Notizen.exe", "2026-12-01 00:00:00", "old notes");
    serveAnswer(server, answer({"URL=" + server.url("/files/"), stamp,
                                fileLine("Apps\\Notizen\\Bin\\Notizen.exe", "16")}));
    newStarter();
    useRealDriver();
    lastUpdate(u"2026-11-01 00:00:00");
    starter_->SILENT = true;
    starter_->UPDATEMODE = 1;
    const int before = server.count("/files/Apps/Notizen/Bin/Notizen.exe");
    EXPECT_EQ(check(), installs);
    EXPECT_EQ(server.count("/files/Apps/Notizen/Bin/Notizen.exe") - before, installs ? 1 : 0);
    EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), installs ? "notes, version 2" : "old notes");
    EXPECT_EQ(lastUpdate(), installs ? stamp : "2026-11-01 00:00:00");
    EXPECT_TRUE(windows_.shown.empty());
  }
}

TEST_F(UpdateCheckNet, ErrorAnswersOfTheServer) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::https);
  machine(u"UpdateHost", fromUtf8(server.host()));
  server.setControl(R"({"rules": {"/update/updater.php": {"status": 404}}})");
  EXPECT_FALSE(check());
  EXPECT_EQ(windows_.shown, std::vector<std::string>{kNoSource});

  windows_.shown.clear();
  serveAnswer(server, "ERR:Seriennummer gesperrt");
  EXPECT_FALSE(check());
  EXPECT_EQ(windows_.shown,
            std::vector<std::string>{"error: Beim Versuch Updates zu empfangen ist ein Fehler "
                                     "aufgetreten: \r\n\r\nSeriennummer gesperrt [E078]"});
}

TEST_F(UpdateCheckNet, NoAnswerLeavesTheUpdateFolderAlone) {
  std::string host;
  {
    UpdateServer gone(root_.path(), UpdateServer::Scheme::http);
    host = gone.host();
  }
  machine(u"UpdateHost", fromUtf8(host));
  file("_update/Apps/Notizen/Bin/Notizen.exe", kStamp, "fetched before");
  for (const char16_t* allow : {u"0", u"1"}) {
    SCOPED_TRACE(toUtf8(allow));
    machine(u"UpdateAllowHttp", allow);
    windows_.shown.clear();
    EXPECT_FALSE(check());
    EXPECT_EQ(windows_.shown, std::vector<std::string>{kNoSource});
    EXPECT_EQ(content("_update/Apps/Notizen/Bin/Notizen.exe"), "fetched before");
  }
}

// An HTTP-only server: the query reaches it only as the fallback the machine value allows.
TEST_F(UpdateCheckNet, FallsBackToHttpOnlyWithTheMachineValue) {
  // The HTTPS attempts trust an authority of their own beside the system's: the client reads
  // that small file, not the whole system bundle, which a sanitized build (whole stacks on
  // every allocation) takes seconds to parse on each attempt.
  UpdateServer authority(root_.path(), UpdateServer::Scheme::https);
  UpdateServer server(root_.path(), UpdateServer::Scheme::http);
  serveAnswer(server, answer({"URL=" + server.url("/files/"), kStamp,
                              fileLine("Apps\\Notizen\\Bin\\Notizen.exe", "16")}));
  starter_->SILENT = true;
  starter_->UPDATEMODE = 1;
  EXPECT_FALSE(check());
  EXPECT_EQ(server.count("/update/updater.php"), 0);
  EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "old notes");

  machine(u"UpdateAllowHttp", u"1");
  newStarter();
  useRealDriver();
  starter_->SILENT = true;
  starter_->UPDATEMODE = 1;
  EXPECT_TRUE(check());
  EXPECT_EQ(server.count("/update/updater.php"), 1);
  EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "notes, version 2");
  EXPECT_EQ(lastUpdate(), kStamp);
}

// The trusted HTTPS server sends the query or a file elsewhere: to a plain HTTP server (only
// with "UpdateAllowHttp"), to a file or FTP (never), or through a chain of redirects (at most
// five). What a refused redirect leads to is never fetched, let alone installed.
TEST_F(UpdateCheckNet, RedirectsNeverLeaveHttpsWithoutTheMachineValue) {
  UpdateServer server(root_.path(), UpdateServer::Scheme::https);
  ScratchFolder elsewhere{"vix-update-elsewhere"};
  std::filesystem::create_directories(elsewhere.at("files"));
  std::ofstream(elsewhere.at("files/Notizen.exe"), std::ios::binary) << "planted notes!!!";
  std::ofstream(elsewhere.at("answer.txt"), std::ios::binary)
      << answer({"URL=" + server.url("/files/"), kStamp, fileLine("Apps\\Notizen\\Bin\\Notizen.exe", "16")});
  UpdateServer plain(elsewhere.path(), UpdateServer::Scheme::http);
  plain.setControl(R"({"answer": "answer.txt"})");

  const std::string target = "/files/Apps/Notizen/Bin/Notizen.exe";
  // From the file's address to /hop3: five redirects; to /hop2: six.
  const std::string hops = R"("/hop2": {"redirect": "/hop3"},
      "/hop3": {"redirect": "/hop4"}, "/hop4": {"redirect": "/hop5"}, "/hop5": {"redirect": "/hop6"},
      "/hop6": {"redirect": "/files/APPS/Notizen/Bin/Notizen.exe"})";
  struct Case {
    const char* name;
    std::string rules;  // the HTTPS server's rules besides its answer
    const char16_t* allowHttp;
    std::string installed;  // the file afterwards
    int plainRequests;      // requests the HTTP server got
  };
  const std::string toPlainFile =
      R"(")" + target + R"(": {"redirect": ")" + plain.url("/files/Notizen.exe") + R"("})";
  const std::string toPlainQuery =
      R"("/update/updater.php": {"redirect": ")" + plain.url("/update/updater.php") + R"("})";
  const Case cases[] = {
      {"file to http", toPlainFile, u"0", "old notes", 0},
      {"file to http, allowed", toPlainFile, u"1", "planted notes!!!", 1},
      {"query to http", toPlainQuery, u"", "old notes", 0},
      {"query to http, allowed", toPlainQuery, u"1", "notes, version 2", 1},
      {"file to a file", R"(")" + target + R"(": {"redirect": "file:///etc/passwd"})", u"1", "old notes", 0},
      {"file to ftp", R"(")" + target + R"(": {"redirect": "ftp://127.0.0.1:1/Notizen.exe"})", u"1",
       "old notes", 0},
      {"file through five", hops + R"(, ")" + target + R"(": {"redirect": "/hop3"})", u"0",
       "notes, version 2", 0},
      {"file through six", hops + R"(, ")" + target + R"(": {"redirect": "/hop2"})", u"1", "old notes", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file("Apps/Notizen/Bin/Notizen.exe", "2026-12-01 00:00:00", "old notes");
    std::filesystem::remove_all(folder_.at("suite/_update"));
    std::ofstream(root_.at("answer.txt"), std::ios::binary) << answer(
        {"URL=" + server.url("/files/"), kStamp, fileLine("Apps\\Notizen\\Bin\\Notizen.exe", "16")});
    server.setControl(R"({"answer": "answer.txt", "rules": {)" + c.rules + "}}");
    machine(u"UpdateHost", fromUtf8(server.host()));
    machine(u"UpdateAllowHttp", c.allowHttp);
    newStarter();
    useRealDriver();
    lastUpdate(u"2026-11-01 00:00:00");
    starter_->SILENT = true;
    starter_->UPDATEMODE = 1;
    const size_t plainBefore = plain.requests().size();
    check();
    EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), c.installed);
    EXPECT_EQ(static_cast<int>(plain.requests().size() - plainBefore), c.plainRequests);
  }
}

// A quiet check has one bound in all: a file or a query that trickles in is cut when it runs
// out, no attempt follows, the installation stays as it was and nothing is shown; the start
// then goes on as it does without a server.
TEST_F(UpdateCheckNet, AQuietCheckEndsAtItsWholeBoundHoweverSlowlyTheServerSends) {
  EXPECT_EQ(DownloadSetup{}.quietWhole, std::chrono::minutes(10));
  UpdateServer server(root_.path(), UpdateServer::Scheme::https);
  // 8 seconds a file at 50 bytes a second, and the speed bound left off: only the whole
  // bound can end these transfers in time.
  std::ofstream(root_.at("slow.exe"), std::ios::binary) << std::string(400, 's');
  downloadSetup().lowSpeedBytes = 0;
  downloadSetup().quietWhole = std::chrono::seconds(4);
  const std::string target = "/files/Apps/Notizen/Bin/Notizen.exe";
  const struct {
    const char* name;
    std::string rules;
    const char* path;
  } cases[] = {
      {"the file trickles", R"(")" + target + R"(": {"body": "slow.exe", "trickle": 20})",
       "/files/Apps/Notizen/Bin/Notizen.exe"},
      {"the query trickles", R"("/update/updater.php": {"trickle": 20})", "/update/updater.php"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    file("Apps/Notizen/Bin/Notizen.exe", "2026-12-01 00:00:00", "old notes");
    std::ofstream(root_.at("answer.txt"), std::ios::binary)
        << answer({"URL=" + server.url("/files/"), kStamp, fileLine("Apps\\Notizen\\Bin\\Notizen.exe", "400"),
                   "# padding, so that the answer takes long too: " + std::string(300, '#')});
    server.setControl(R"({"answer": "answer.txt", "rules": {)" + c.rules + "}}");
    machine(u"UpdateHost", fromUtf8(server.host()));
    machine(u"UpdateAllowHttp", u"1");
    newStarter();
    useRealDriver();
    lastUpdate(u"2026-11-01 00:00:00");
    starter_->SILENT = true;
    starter_->UPDATEMODE = 1;
    const int before = server.count(c.path);
    check();
    EXPECT_EQ(server.count(c.path) - before, 1);
    EXPECT_EQ(content("Apps/Notizen/Bin/Notizen.exe"), "old notes");
    EXPECT_FALSE(exists("_update/Apps/Notizen/Bin/Notizen.exe"));
    EXPECT_EQ(lastUpdate(), "2026-11-01 00:00:00");
    EXPECT_TRUE(windows_.shown.empty());
    EXPECT_FALSE(downloadSetup().deadline);
  }
}

}  // namespace
