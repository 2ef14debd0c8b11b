// The online update as a person starts it: the root copy of an example suite run with
// "-SILENT -FULLUPDATE" against the loopback update server over HTTPS installs a new version of
// an example application and a new starter, and the next start's hand-over picks that starter.
// The real waits and time-outs of the download driver stay in force. An installation that
// trusts an update key refuses an unsigned answer with the "[E081]" error and installs a signed one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "corelib/cls_Registry.h"
#include "examples/app/ExampleReport.h"
#include "platform/registry/Registry.h"
#include "platform/updatesign/UpdateSign.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"
#include "testing/UpdateServerFixture.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string& pText) {
  std::vector<std::string> out;
  std::istringstream in(pText);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string userValue(const char16_t* pName) {
  registry::Registry::resetInstance();
  return toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER,
                                            Text(u"Software\\Morvane\\Tools\\Starter\\") + pName, u"", 1000));
}

TEST(SuiteUpdateE2E, FullUpdateInstallsAnApplicationAndANewStarterThatTheNextStartRuns) {
  becomeSubreaper();
  ScratchFolder folder("vix-suite-update");
  const ExampleSuite suite(folder.at("suite"));
  RunEnvironment run(folder.at("run"));
  run.set("MORVANE", suite.root());

  // The server offers the example program, marked as a new version, as Notizen's executable
  // and as the new starter (which then only reports how it was started), and the new
  // starter's window module.
  const std::string program = readText(VIX_BIN_DIR "/vix_example_app");
  const std::string notes = program + "\nNotizen 2.0\n";
  const std::string starter = program + "\nStarter 2.0\n";
  ScratchFolder serverRoot("vix-update-root");
  fs::create_directories(serverRoot.at("files/Apps/Notizen/Bin"));
  fs::create_directories(serverRoot.at("files/Apps/Starter/Bin"));
  writeText(serverRoot.at("files/Apps/Notizen/Bin/Notizen.exe"), notes);
  writeText(serverRoot.at("files/Apps/Starter/Bin/VixStarter.exe"), starter);
  const std::string windows = "windows of starter 2.0\n";
  writeText(serverRoot.at("files/Apps/Starter/Bin/libvixstarterui-2.0.0-next.so"), windows);
  // Later than every file of the freshly assembled suite.
  const std::string stamp = localStamp(::time(nullptr) + 3600);
  UpdateServer server(serverRoot.path(), UpdateServer::Scheme::https);
  std::set<pid_t> keep;
  for (const pid_t child : suiterun::childrenOfThisProcess()) keep.insert(child);
  writeText(serverRoot.at("answer.txt"),
            "URL=" + server.url("/files/") + "\r\n" + stamp + "\r\n" + stamp +
                "\tApps\\Notizen\\Bin\\Notizen.exe\t" + std::to_string(notes.size()) + "\r\n" + stamp +
                "\tAPPS\\STARTER\\BIN\\VIXSTARTER.EXE\t" + std::to_string(starter.size()) + "\r\n" + stamp +
                "\tAPPS\\STARTER\\BIN\\LIBVIXSTARTERUI-2.0.0-NEXT.SO\t" + std::to_string(windows.size()) +
                "\r\n");
  server.setControl(R"({"answer": "answer.txt"})");
  registry::Registry::resetInstance();
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Config\\UpdateHost",
                                           fromUtf8(server.host())));
  registry::Registry::resetInstance();

  // The root copy hands over to the working copy, which updates, then starts Notizen.
  startProgram(suite.at("VixStarter.exe"), {u"-SILENT", u"-FULLUPDATE", u"Notizen"}, suite.root());
  const RunOutcome first = waitForChildrenBut(keep, std::chrono::seconds(120));
  EXPECT_FALSE(first.timedOut);
  EXPECT_EQ(first.exits, std::vector<int>(3, 0));

  EXPECT_EQ(readText(suite.at("Apps/Notizen/Bin/Notizen.exe")), notes);
  const std::vector<std::string> added = suite.addedStarters();
  ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
  EXPECT_TRUE(std::regex_match(added[0], std::regex("VixStarter-[0-9]{1,3}\\.exe"))) << added[0];
  EXPECT_EQ(readText(suite.at("Apps/Starter/Bin/" + added[0])), starter);
  // The module under the name its starter looks for; the running starter's own stays.
  EXPECT_EQ(readText(suite.at("Apps/Starter/Bin/libvixstarterui-2.0.0-next.so")), windows);
  const std::string own = readText(VIX_BIN_DIR "/vixstarterui.name");
  EXPECT_TRUE(fs::exists(suite.at("Apps/Starter/Bin/" + own.substr(0, own.find('\n')))));
  EXPECT_FALSE(fs::exists(suite.at("_update")));
  EXPECT_EQ(userValue(u"LastUpdateCheck"), stamp);
  EXPECT_EQ(server.count("/update/updater.php"), 1);
  EXPECT_EQ(server.count("/files/Apps/Notizen/Bin/Notizen.exe"), 1);
  EXPECT_EQ(server.count("/files/APPS/STARTER/BIN/VIXSTARTER.EXE"), 1);
  EXPECT_EQ(server.count("/files/APPS/STARTER/BIN/LIBVIXSTARTERUI-2.0.0-NEXT.SO"), 1);
  for (const std::string& line : lines(readText(run.dialogLog()))) ADD_FAILURE() << "window shown: " << line;

  const auto started = example::readReport(run.report());
  ASSERT_TRUE(started);
  EXPECT_EQ(readText(started->program), notes);
  EXPECT_EQ(started->folder, fs::canonical(suite.at("Apps/Notizen/Bin")).string());

  // The next start: the hand-over chooses the newest starter, the one just installed.
  fs::remove(run.report());
  startProgram(suite.at("VixStarter.exe"), {u"Notizen"}, suite.root());
  const RunOutcome second = waitForChildrenBut(keep, std::chrono::seconds(60));
  EXPECT_FALSE(second.timedOut);
  EXPECT_EQ(second.exits, std::vector<int>(2, 0));
  const auto handedOver = example::readReport(run.report());
  ASSERT_TRUE(handedOver);
  EXPECT_EQ(handedOver->program, fs::canonical(suite.at("Apps/Starter/Bin/" + added[0])).string());
  EXPECT_EQ(handedOver->arguments, std::vector<std::string>{"Notizen"});
}

// The same road for an installation whose machine hive trusts an update key: an unsigned
// answer ends UPDATENOW with the "[E081]" error before any file is fetched, and a signed one
// with digests installs through the window module's download window, which hashes every file
// as it writes it.
TEST(SuiteUpdateE2E, WithAKeyOnlyASignedAnswerInstalls) {
  becomeSubreaper();
  ScratchFolder folder("vix-suite-signed-update");
  const ExampleSuite suite(folder.at("suite"));
  RunEnvironment run(folder.at("run"));
  run.set("MORVANE", suite.root());

  const std::string notes = readText(VIX_BIN_DIR "/vix_example_app") + "\nNotizen 2.0\n";
  ScratchFolder serverRoot("vix-signed-update-root");
  fs::create_directories(serverRoot.at("files/Apps/Notizen/Bin"));
  writeText(serverRoot.at("files/Apps/Notizen/Bin/Notizen.exe"), notes);
  const std::string stamp = localStamp(::time(nullptr) + 3600);
  UpdateServer server(serverRoot.path(), UpdateServer::Scheme::https);
  std::set<pid_t> keep;
  for (const pid_t child : suiterun::childrenOfThisProcess()) keep.insert(child);
  const std::string body = "URL=" + server.url("/files/") +
                           "\r\nEXPIRES = " + updatesign::formatUtcStamp(updatesign::nowSeconds() + 86400) +
                           "\r\n" + stamp + "\r\n" + stamp + "\tApps\\Notizen\\Bin\\Notizen.exe\t" +
                           std::to_string(notes.size()) + "\tsha256:" + updatesign::sha256Hex(notes) + "\r\n";
  const updatesign::PrivateKey key = updatesign::PrivateKey::generate();
  server.setControl(R"({"answer": "answer.txt"})");
  registry::Registry::resetInstance();
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Config\\UpdateHost",
                                           fromUtf8(server.host())));
  {
    registry::Registry& store = registry::Registry::instance();
    registry::HKEY config = 0;
    ASSERT_EQ(store.createKey(registry::kLocalMachine, u"Software\\Morvane\\Config", &config),
              registry::kSuccess);
    ASSERT_EQ(store.setValue(
                  config, u"UpdateKeys", registry::kRegMultiSz,
                  registry::multiStringData({fromUtf8(updatesign::keyLine({"suite", key.publicKey()}))})),
              registry::kSuccess);
    store.closeKey(config);
  }
  registry::Registry::resetInstance();
  const std::string before = readText(suite.at("Apps/Notizen/Bin/Notizen.exe"));

  writeText(serverRoot.at("answer.txt"), body);
  writeText(run.dialogScript(), "frm_DialogMessage click but_Sel(0)\n");
  startProgram(suite.at("VixStarter.exe"), {u"UPDATENOW"}, suite.root());
  const RunOutcome refused = waitForChildrenBut(keep, std::chrono::seconds(120));
  EXPECT_FALSE(refused.timedOut);
  EXPECT_EQ(refused.exits, std::vector<int>(2, 0));
  const std::vector<std::string> shown = lines(readText(run.dialogLog()));
  ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[0].rfind("frm_DialogMessage\tFehler!\t", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("es wurden keine Dateien aktualisiert [E081]"), std::string::npos) << shown[0];
  EXPECT_EQ(server.count("/files/Apps/Notizen/Bin/Notizen.exe"), 0);
  EXPECT_EQ(readText(suite.at("Apps/Notizen/Bin/Notizen.exe")), before);
  EXPECT_FALSE(fs::exists(suite.at("_update")));

  writeText(serverRoot.at("answer.txt"), updatesign::signAnswer(body, key, "suite"));
  fs::remove(run.dialogLog());
  startProgram(suite.at("VixStarter.exe"), {u"-SILENT", u"-FULLUPDATE", u"Notizen"}, suite.root());
  const RunOutcome installed = waitForChildrenBut(keep, std::chrono::seconds(120));
  EXPECT_FALSE(installed.timedOut);
  EXPECT_EQ(installed.exits, std::vector<int>(3, 0));
  EXPECT_EQ(readText(suite.at("Apps/Notizen/Bin/Notizen.exe")), notes);
  EXPECT_FALSE(fs::exists(suite.at("_update")));
  EXPECT_EQ(userValue(u"LastUpdateCheck"), stamp);
  registry::Registry::resetInstance();
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE,
                                               u"Software\\Morvane\\Config\\UpdateAcceptedStamp", u"", 1000)),
            stamp);
  registry::Registry::resetInstance();
  EXPECT_EQ(server.count("/files/Apps/Notizen/Bin/Notizen.exe"), 1);
  EXPECT_FALSE(fs::exists(run.dialogLog()) && !readText(run.dialogLog()).empty())
      << readText(run.dialogLog());
}

}  // namespace

// An update file that cannot be installed (a folder stands at its name), in a run whose dialog
// script has no line left after the yes to the update: the retry question is closed without a
// button, which ends the installation; it is asked once, the reason goes to standard error
// before it, and the run ends.
TEST(SuiteUpdateE2E, AFileThatCannotBeInstalledIsAskedAboutOnceWithNoScriptLineLeft) {
  becomeSubreaper();
  ScratchFolder folder("vix-suite-update-blocked");
  const ExampleSuite suite(folder.at("suite"));
  RunEnvironment run(folder.at("run"));
  run.set("MORVANE", suite.root());
  fs::create_directories(suite.at("Apps/Notizen/Bin/Liesmich.txt"));

  ScratchFolder serverRoot("vix-update-root");
  fs::create_directories(serverRoot.at("files/Apps/Notizen/Bin"));
  const std::string readme = "Notizen 2.0\n";
  writeText(serverRoot.at("files/Apps/Notizen/Bin/Liesmich.txt"), readme);
  const std::string stamp = localStamp(::time(nullptr) + 3600);
  UpdateServer server(serverRoot.path(), UpdateServer::Scheme::https);
  std::set<pid_t> keep;
  for (const pid_t child : suiterun::childrenOfThisProcess()) keep.insert(child);
  writeText(serverRoot.at("answer.txt"), "URL=" + server.url("/files/") + "\r\n" + stamp + "\r\n" + stamp +
                                             "\tApps\\Notizen\\Bin\\Liesmich.txt\t" +
                                             std::to_string(readme.size()) + "\r\n");
  server.setControl(R"({"answer": "answer.txt"})");
  registry::Registry::resetInstance();
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Config\\UpdateHost",
                                           fromUtf8(server.host())));
  registry::Registry::resetInstance();

  // The run's standard error goes to a file: the starters inherit it from this process.
  const std::string errors = folder.at("errors.txt");
  const int saved = ::dup(2);
  const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  writeText(run.dialogScript(), "frm_DialogMessage click but_Sel(0)\n");  // yes to the update
  startProgram(suite.at("VixStarter.exe"), {u"-FULLUPDATE"}, suite.root());
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  const RunOutcome outcome = waitForChildrenBut(keep, std::chrono::seconds(120));
  EXPECT_FALSE(outcome.timedOut) << "the run still asked when it was killed";

  int asked = 0;
  for (const std::string& line : lines(readText(run.dialogLog()))) {
    if (line.find("konnte nicht aktualisiert werden") != std::string::npos) ++asked;
  }
  EXPECT_EQ(asked, 1) << readText(run.dialogLog());
  EXPECT_NE(readText(errors).find("VixStarter: update file not installed: "), std::string::npos)
      << readText(errors);
  EXPECT_TRUE(fs::is_directory(suite.at("Apps/Notizen/Bin/Liesmich.txt")));
  EXPECT_EQ(readText(suite.at("_update/Apps/Notizen/Bin/Liesmich.txt")), readme);
  EXPECT_EQ(userValue(u"LastUpdateCheck"), "");
}
