// The restart with administrator rights as a person meets it, with a stand-in for pkexec
// (testing/pkexec) that writes the request down and runs it as pkexec does: a user who is not
// root starts the packaged way (the suite found through MORVANE only), chooses "Als Administrator
// anmelden und installieren", and root's run, in pkexec's cleared environment with root's home
// as its folder, works on exactly the suite that the prompt names: it imports that suite's
// registry file into the machine hive, and no folder of the user's command line counts.
//
// The user without rights is the test's own account where that is not root; a root test runs the
// user's starter in a user namespace without a mapping, which takes every capability and root's
// user id away while the sandbox stays writable to it (its files are the kernel's root's).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/PkexecRequest.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kRunBound = std::chrono::seconds(90);

std::vector<std::string> linesOf(const std::string& pText) {
  std::vector<std::string> out;
  std::istringstream in(pText);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

std::string machineValue(const char16_t* pKey) {
  registry::Registry::resetInstance();
  const std::string value = toUtf8(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, pKey, u"(none)", 1000));
  registry::Registry::resetInstance();
  return value;
}

class ElevatedRestartE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    becomeSubreaper();
    suite_ = std::make_unique<ExampleSuite>(folder_.at("Meine Suite"));
    run_ = std::make_unique<RunEnvironment>(folder_.at("run"));
    fs::copy_file(VIX_TOOL_REGEDIT, run_->at("windows/System32/regedit.exe"));
    fs::create_directories(suite_->at("Libs/Setup/bin"));
    writeText(suite_->at("Libs/Setup/bin/werte.vbl"),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vix\\Elevated]\n\"Suite\"=\"handed\"\n");
    // A second tree that the user's command line could name: root's run must never use it.
    fs::create_directories(folder_.at("outer/Libs/Setup/bin"));
    writeText(folder_.at("outer/VixRoot.inf"), "");
    writeText(folder_.at("outer/Libs/Setup/bin/fremd.vbl"),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vix\\Elevated]\n\"Outer\"=\"taken\"\n");
    fs::create_directories(folder_.at("root home"));
    fs::create_directories(folder_.at("user runtime"));
    fs::permissions(folder_.at("user runtime"), fs::perms::owner_all);

    // The stand-in and root's machine: the sandbox's registry, Windows folder and dialogs.
    run_->set("PATH",
              std::string(VIX_STANDIN_PKEXEC_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    run_->set("VIX_PKEXEC_LOG", folder_.at("request"));
    run_->set("VIX_PKEXEC_POLICY", VIX_ELEVATION_POLICY);
    run_->set("VIX_PKEXEC_PROGRAM", VIX_BIN_DIR "/VixStarter");
    run_->set("VIX_PKEXEC_HOME", folder_.at("root home"));
    run_->set("VIX_PKEXEC_ENV", folder_.at("root machine"));
    writeText(folder_.at("root machine"), "VIX_REGISTRY_DIR=" + run_->at("registry") +
                                              "\nVIX_WINROOT=" + run_->at("windows") +
                                              "\nQT_QPA_PLATFORM=offscreen\nTEMP=" + folder_.at("root home") +
                                              "\nVIX_DIALOG_SCRIPT=" + folder_.at("root dialogs.txt") +
                                              "\nVIX_DIALOG_LOG=" + folder_.at("root dialogs.log") + "\n");
    // Root's run is no administrator here either: its missing-rights window goes on.
    writeText(folder_.at("root dialogs.txt"),
              "frm_AppAdmin click but_Ignore\nfrm_AppUpdateNeeded click but_OK\n");
    run_->set("XDG_RUNTIME_DIR", folder_.at("user runtime"));
    run_->set("DISPLAY", ":97");
    registry::Registry::resetInstance();
  }
  void TearDown() override {
    run_.reset();
    registry::Registry::resetInstance();
  }

  // Starts pProgram as the user without rights.
  void startAsUser(const std::string& pProgram, const std::vector<Text>& pArguments) {
    if (::geteuid() != 0) {
      startProgram(pProgram, pArguments, suite_->root());
      return;
    }
    std::vector<Text> arguments{u"--user", fromUtf8(pProgram)};
    arguments.insert(arguments.end(), pArguments.begin(), pArguments.end());
    startProgram(unshare_, arguments, suite_->root());
  }
  bool canRunAsUser() {
    if (::geteuid() != 0) return true;
    unshare_ = findOnSearchPath("unshare");
    if (unshare_.empty()) return false;
    startProgram(unshare_, {u"--user", u"true"});
    const RunOutcome outcome = waitForAllChildren(std::chrono::seconds(10));
    return !outcome.timedOut && outcome.exits == std::vector<int>{0};
  }

  ScratchFolder folder_{"vix-elevated-restart"};
  std::unique_ptr<ExampleSuite> suite_;
  std::unique_ptr<RunEnvironment> run_;
  std::string unshare_;
};

TEST_F(ElevatedRestartE2E, RootsRunWorksOnTheSuiteTheUserFoundThroughMorvane) {
  if (!canRunAsUser()) GTEST_SKIP() << "unshare --user is not permitted here: no user without rights";
  run_->set("MORVANE", suite_->root());
  writeText(run_->dialogScript(), "frm_AppAdmin click but_Elevate\n");
  startAsUser(suite_->at("VixStarter.exe"), {u"UPDATE"});
  const RunOutcome outcome = waitForAllChildren(kRunBound);
  ASSERT_FALSE(outcome.timedOut) << "a program of the run was still running and has been killed";

  // The request: the installed starter itself, the hand-over of the suite, the user's words.
  const std::string request = readText(folder_.at("request"));
  ASSERT_FALSE(request.empty()) << "pkexec was not asked";
  EXPECT_EQ(requestValues(request, "argument"),
            (std::vector<std::string>{"--elevated-suite", suite_->root() + "/", "UPDATE"}));
  EXPECT_EQ(requestValues(request, "action"), std::vector<std::string>{"de.morvane.vix.starter.install"});
  const std::vector<std::string> environment = requestValues(request, "environment");
  for (const std::string& variable : environment) {
    EXPECT_NE(variable.rfind("XDG_RUNTIME_DIR=", 0), 0u) << variable;
    EXPECT_NE(variable.rfind("MORVANE=", 0), 0u) << variable;
  }
  EXPECT_NE(std::find(environment.begin(), environment.end(), "DISPLAY=:97"), environment.end());

  // Root's run found the suite without MORVANE and imported its registry file.
  EXPECT_EQ(machineValue(u"Software\\Vix\\Elevated\\Suite"), "handed");
  const std::vector<std::string> rootWindows = linesOf(readText(folder_.at("root dialogs.log")));
  ASSERT_FALSE(rootWindows.empty()) << "root's run showed no window";
  EXPECT_EQ(rootWindows.back().rfind("frm_AppUpdateNeeded\t", 0), 0u) << rootWindows.back();
  // Nothing of root's run lies in the user's runtime folder.
  EXPECT_TRUE(fs::is_empty(folder_.at("user runtime")));
}

// A request that names another folder on the command line (as a caller of pkexec could write
// it): root's run takes the handed folder, which the prompt names first, and nothing else.
TEST_F(ElevatedRestartE2E, NoFolderOfTheCommandLineCountsInRootsRun) {
  if (!canRunAsUser()) GTEST_SKIP() << "unshare --user is not permitted here: no user without rights";
  const std::string outer = folder_.at("outer");
  startAsUser(VIX_STANDIN_PKEXEC_DIR "/pkexec",
              {fromUtf8(VIX_BIN_DIR "/VixStarter"), u"--elevated-suite", fromUtf8(suite_->root()), u"UPDATE",
               u"-LOCALROOT", fromUtf8(outer), u"-BASEPATH", fromUtf8(outer)});
  const RunOutcome outcome = waitForAllChildren(kRunBound);
  ASSERT_FALSE(outcome.timedOut) << "a program of the run was still running and has been killed";
  EXPECT_EQ(machineValue(u"Software\\Vix\\Elevated\\Suite"), "handed");
  EXPECT_EQ(machineValue(u"Software\\Vix\\Elevated\\Outer"), "(none)");
  EXPECT_EQ(machineValue(u"Software\\Morvane\\Config\\BasePath"), "(none)");
}

}  // namespace
