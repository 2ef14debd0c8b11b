// The starter's window module as the suite meets it: a silent start with nothing pending
// never loads the window system: each starter process leaves the map of its address space
// under the test setting VIX_STARTER_MAPS; a start that shows a window loads the module of
// its own build, and a module of another build is refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "examples/app/ExampleReport.h"
#include "platform/registry/Registry.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kRunBound = std::chrono::seconds(90);

std::string moduleName() {
  std::string name = readText(VIX_BIN_DIR "/vixstarterui.name");
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

class SuiteWindowModuleE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    becomeSubreaper();
    suite_ = std::make_unique<ExampleSuite>(folder_.at("suite"));
    run_ = std::make_unique<RunEnvironment>(folder_.at("run"));
    run_->set("MORVANE", suite_->root());
    fs::create_directories(maps());
    run_->set("VIX_STARTER_MAPS", maps());
    registry::Registry::resetInstance();
  }
  void TearDown() override {
    run_.reset();
    registry::Registry::resetInstance();
  }

  std::string maps() const { return folder_.at("maps"); }

  RunOutcome start(const std::vector<Text>& pArguments, const char* pProgram = "VixStarter.exe") {
    fs::remove_all(maps());
    fs::create_directories(maps());
    fs::remove(run_->report());
    startProgram(suite_->at(pProgram), pArguments, suite_->root());
    return waitForAllChildren(kRunBound);
  }

  // The maps the starter processes of the last run left, by file name.
  std::vector<std::string> processMaps() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(maps())) found.push_back(readText(entry.path().string()));
    return found;
  }

  ScratchFolder folder_{"vix-suite-windows"};
  std::unique_ptr<RunEnvironment> run_;
  std::unique_ptr<ExampleSuite> suite_;
};

TEST_F(SuiteWindowModuleE2E, SilentStartWithNothingPendingNeverLoadsTheWindowSystem) {
  const RunOutcome outcome = start({u"-SILENT", u"Notizen"});
  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exits, std::vector<int>(3, 0));
  ASSERT_TRUE(example::readReport(run_->report()).has_value()) << "the application was not started";
  EXPECT_TRUE(readText(run_->dialogLog()).empty());

  // The root copy and the working copy.
  const std::vector<std::string> found = processMaps();
  ASSERT_EQ(found.size(), 2u);
  for (const std::string& map : found) {
    EXPECT_NE(map.find("VixStarter"), std::string::npos);
    for (const char* library : {"libQt6Widgets", "libQt6Gui", "libQt6Core", "libX11", "libvixstarterui"}) {
      EXPECT_EQ(map.find(library), std::string::npos) << library << " is mapped";
    }
  }

  // VixStarterAlt runs the main flow itself, without windows all the same.
  const RunOutcome alt = start({u"-SILENT", u"Notizen"}, "VixStarterAlt.exe");
  ASSERT_FALSE(alt.timedOut);
  EXPECT_EQ(alt.exits, std::vector<int>(2, 0));
  ASSERT_TRUE(example::readReport(run_->report()).has_value()) << "the application was not started";
  const std::vector<std::string> altMaps = processMaps();
  ASSERT_EQ(altMaps.size(), 1u);
  EXPECT_NE(altMaps[0].find("VixStarterAlt"), std::string::npos);
  EXPECT_EQ(altMaps[0].find("libQt6"), std::string::npos);
  EXPECT_EQ(altMaps[0].find("libX11"), std::string::npos);
}

TEST_F(SuiteWindowModuleE2E, AWindowLoadsTheModuleOfTheOwnBuild) {
  // The chooser is shown, and the script aborts it, which ends the process at once.
  writeText(run_->dialogScript(), "frm_AppSelect click but_Abort\n");
  const RunOutcome outcome = start({u"SELECT"});
  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exits, std::vector<int>(2, 0));

  // Only the working copy showed a window; the root copy's hand-over loaded none.
  int withWindows = 0;
  for (const std::string& map : processMaps()) {
    if (map.find(moduleName()) == std::string::npos) {
      EXPECT_EQ(map.find("libQt6Widgets"), std::string::npos);
      continue;
    }
    ++withWindows;
    EXPECT_NE(map.find("libQt6Widgets"), std::string::npos);
    EXPECT_NE(map.find("/Apps/Starter/Bin/" + moduleName()), std::string::npos) << "not the module beside it";
  }
  EXPECT_EQ(withWindows, 1);
}

TEST_F(SuiteWindowModuleE2E, AModuleOfAnotherBuildIsRefusedAndTheStartGoesOnWithoutWindows) {
  // A module of another build under this build's name, beside both copies.
  for (const char* place : {"", "Apps/Starter/Bin/"}) {
    const std::string target = suite_->at(place + moduleName());
    fs::remove(target);
    fs::copy_file(VIX_BIN_DIR "/starterui-other/libvixstarterui-vix-test-stamp.so", target);
  }
  // The unknown application's error needs a window: there is none, and the start ends.
  writeText(run_->dialogScript(), "");
  const RunOutcome outcome = start({u"Fehlt"});
  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exits, std::vector<int>(2, 0));
  EXPECT_FALSE(example::readReport(run_->report()).has_value());
  EXPECT_TRUE(readText(run_->dialogLog()).empty());
  // The root copy and the working copy, neither with the window system.
  const std::vector<std::string> found = processMaps();
  ASSERT_EQ(found.size(), 2u);
  for (const std::string& map : found) EXPECT_EQ(map.find("libQt6Widgets"), std::string::npos);

  // A silent start shows nothing and starts the application all the same.
  const RunOutcome silent = start({u"-SILENT", u"Notizen"});
  ASSERT_FALSE(silent.timedOut);
  EXPECT_EQ(silent.exits, std::vector<int>(3, 0));
  EXPECT_TRUE(example::readReport(run_->report()).has_value());
}

}  // namespace
