// The publisher's whole road: a key, a site built by vixpublish from an example suite with
// newer files, served by a real nginx over HTTPS (a certificate of the test's own authority),
// an installation that trusts the key, and VixStarter.exe UPDATENOW installing the files byte
// for byte, the new starter under a numbered name; packed and unpacked.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "starter/update/UpdateSource.h"
#include "starter/update/UpdateTrust.h"
#include "testing/LoopbackServers.h"
#include "testing/NginxServer.h"
#include "testing/RunProcess.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::starter;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

const std::string kTool = VIX_BIN_DIR "/vixpublish";

// Resets the registry instance before reading, so the value comes from a fresh instance and not
// from one left by an earlier step of the test.
std::string registryText(int32_t pHive, const Text& pPath) {
  registry::Registry::resetInstance();
  return toUtf8(REGISTRY().READ().STRINGVAL(pHive, pPath, u"", 1000));
}

// Writes the keygen line as the only entry of the multi-string UpdateKeys value under the update
// config key in the local machine hive. ASSERT_EQ here returns from this void helper on failure.
// The last reset leaves the next registry user a fresh instance.
void trustKey(const std::string& pLine) {
  registry::Registry::resetInstance();
  registry::Registry& store = registry::Registry::instance();
  registry::HKEY key = 0;
  ASSERT_EQ(store.createKey(registry::kLocalMachine, UpdateSource::kConfigKey, &key), registry::kSuccess);
  ASSERT_EQ(store.setValue(key, UpdateTrust::kKeysValue, registry::kRegMultiSz,
                           registry::multiStringData({fromUtf8(pLine)})),
            registry::kSuccess);
  store.closeKey(key);
  registry::Registry::resetInstance();
}

// The list stamp: the first line that is no key line, no comment and not empty.
std::string listStamp(const std::string& pAnswer) {
  std::istringstream lines(pAnswer);
  for (std::string line; std::getline(lines, line);) {
    // Answer lines end in "\r\n", so the carriage return is dropped before judging. For the lines
    // "# note", "URL = x" and "abc", the result is "abc". It is empty when no line qualifies.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('=') == std::string::npos && !line.empty() && line[0] != '#') return line;
  }
  return {};
}

// One parameter set: name becomes the test's suffix, and buildOptions are appended to the build
// command line.
struct Road {
  const char* name;
  std::vector<std::string> buildOptions;
};

class PublishSiteE2E : public ::testing::TestWithParam<Road> {};

}  // namespace

TEST_P(PublishSiteE2E, ASiteBuiltAndServedUpdatesAnInstallationThatTrustsItsKey) {
  becomeSubreaper();
  ScratchFolder folder("vix-publish-road");
  const ExampleSuite suite(folder.at("suite"));
  RunEnvironment run(folder.at("run"));
  run.set("MORVANE", suite.root());

  // The publisher's tree: the installed suite with its times, then a new version of Notizen,
  // a help file it did not have and a new starter, all written an hour later.
  ASSERT_TRUE(runQuietly({"/bin/cp", "-a", suite.root(), folder.at("tree")}));
  const std::string program = readText(VIX_BIN_DIR "/vix_example_app");
  const std::string notes = program + "\nNotizen 2.0\n";
  const std::string starter = program + "\nStarter 2.0\n";
  std::string help;
  // Repeated text, at least 200000 bytes, so that packing makes it smaller and the Packed road
  // serves it as "ZIP!".
  for (int i = 0; help.size() < 200000; ++i)
    help += "Hilfe zu Notizen, Abschnitt " + std::to_string(i) + "\r\n";
  // One hour ahead, so these three files carry stamps later than every installed file.
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  for (const auto& [name, bytes] :
       std::vector<std::pair<std::string, std::string>>{{"Apps/Notizen/Bin/Notizen.exe", notes},
                                                        {"Apps/Notizen/Bin/Hilfe.txt", help},
                                                        {"Apps/Starter/Bin/VixStarter.exe", starter}}) {
    writeText(folder.at("tree/" + name), bytes);
    fs::last_write_time(folder.at("tree/" + name), later);
  }

  // The tool prints the UpdateKeys line on stdout. It is saved as the keys file for verify.
  const ProcessResult key = runProcess(kTool, {"keygen", folder.at("key.pem"), "--id", "road-1"}, {});
  ASSERT_EQ(key.status, 0) << key.err;
  writeText(folder.at("keys.txt"), key.out);
  NginxServer nginx(folder.at("site"));
  std::vector<std::string> words = {
      "build", folder.at("tree"),    folder.at("site"), "--key", folder.at("key.pem"),
      "--url", nginx.url("/update/")};
  words.insert(words.end(), GetParam().buildOptions.begin(), GetParam().buildOptions.end());
  const ProcessResult built = runProcess(kTool, words, {}, std::chrono::seconds(120));
  ASSERT_EQ(built.status, 0) << built.err;
  const ProcessResult checked =
      runProcess(kTool, {"verify", folder.at("site"), "--keys", folder.at("keys.txt")}, {});
  ASSERT_EQ(checked.status, 0) << checked.err;
  const std::string answer = readText(folder.at("site/update/updater.php"));
  const std::string stamp = listStamp(answer);
  // Starts right after "URL = " and takes the first line's length minus six characters. This
  // equals the address only when the answer begins with the URL line.
  const std::string address = answer.substr(answer.find("URL = ") + 6, answer.find("\r\n") - 6);
  // The folder below the site's update folder that holds the served files.
  const std::string build = address.substr(address.find("/update/") + 8);
  const bool packed = !GetParam().buildOptions.empty();
  // Hilfe.txt must begin with "ZIP!" exactly when the road passes --pack.
  EXPECT_EQ(readText(folder.at("site/update/" + build + "Apps/Notizen/Bin/Hilfe.txt")).rfind("ZIP!", 0) == 0,
            packed);

  std::string line = key.out;
  // Drops the newline that printf added after the key line.
  line.pop_back();
  trustKey(line);
  registry::Registry::resetInstance();
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Config\\UpdateHost",
                                           fromUtf8(nginx.host())));
  registry::Registry::resetInstance();

  // Children that already exist are excluded, so the wait counts only the processes the starter
  // spawns.
  std::set<pid_t> keep;
  for (const pid_t child : suiterun::childrenOfThisProcess()) keep.insert(child);
  // Scripts the confirmation dialog to be answered with its first button.
  writeText(run.dialogScript(), "frm_DialogMessage click but_Sel(0)\n");
  startProgram(suite.at("VixStarter.exe"), {u"UPDATENOW"}, suite.root());
  const RunOutcome outcome = waitForChildrenBut(keep, std::chrono::seconds(120));
  EXPECT_FALSE(outcome.timedOut);
  // Two processes are expected, and both must exit with status 0.
  EXPECT_EQ(outcome.exits, std::vector<int>(2, 0));

  // The one question asked is the confirmation, answered yes.
  const std::string dialogs = readText(run.dialogLog());
  EXPECT_NE(dialogs.find("Update verf"), std::string::npos) << dialogs;
  EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), '\n'), 1) << dialogs;

  EXPECT_TRUE(readText(suite.at("Apps/Notizen/Bin/Notizen.exe")) == notes);
  EXPECT_TRUE(readText(suite.at("Apps/Notizen/Bin/Hilfe.txt")) == help);
  const std::vector<std::string> added = suite.addedStarters();
  ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
  // The new starter is installed as "VixStarter-N.exe" with one to three digits. The old name and
  // the _update folder must be gone.
  EXPECT_TRUE(std::regex_match(added[0], std::regex("VixStarter-[0-9]{1,3}\\.exe"))) << added[0];
  EXPECT_TRUE(readText(suite.at("Apps/Starter/Bin/" + added[0])) == starter);
  EXPECT_FALSE(fs::exists(suite.at("Apps/Starter/Bin/VixStarter.exe")));
  EXPECT_FALSE(fs::exists(suite.at("_update")));
  // Both the user's last check and the machine's stored stamp must equal the answer's list stamp.
  EXPECT_EQ(registryText(HKEY_CURRENT_USER, u"Software\\Morvane\\Tools\\Starter\\LastUpdateCheck"), stamp);
  EXPECT_EQ(registryText(HKEY_LOCAL_MACHINE, Text(UpdateSource::kConfigKey) + UpdateTrust::kStampValue),
            stamp);

  // One query, each new file fetched once, nothing the installation had already.
  EXPECT_EQ(nginx.count("/update/updater.php"), 1) << nginx.accessLog();
  for (const char* name :
       {"Apps/Notizen/Bin/Notizen.exe", "Apps/Notizen/Bin/Hilfe.txt", "Apps/Starter/Bin/VixStarter.exe"}) {
    EXPECT_EQ(nginx.count("/update/" + build + name), 1) << name << "\n" << nginx.accessLog();
  }
  EXPECT_EQ(nginx.count("/update/" + build + "VixRoot.inf"), 0);
  const std::string log = nginx.accessLog();
  // Four log lines: the one query plus one fetch for each of the three new files.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
}

// The name lambda turns the two roads into the test names Plain and Packed.
INSTANTIATE_TEST_SUITE_P(Road, PublishSiteE2E,
                         ::testing::Values(Road{"Plain", {}}, Road{"Packed", {"--pack"}}),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });
