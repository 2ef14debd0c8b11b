// `cmake --install` of this build into a folder of the test's own (DESTDIR): what a machine
// needs outside a suite tree always, and the example suite with VixStarter's root copy only
// when it is asked for.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winpath/ProcessStart.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

// The exit code of `cmake --install <build> [--component <pComponent>]` into pDestination.
int install(const std::string& pDestination, const std::string& pComponent) {
  EnvironmentScope env;
  env.set("DESTDIR", pDestination);
  std::vector<Text> arguments = {u"--install", fromUtf8(VIX_BUILD_DIR)};
  if (!pComponent.empty()) {
    arguments.push_back(u"--component");
    arguments.push_back(fromUtf8(pComponent));
  }
  startProgram(VIX_CMAKE_COMMAND, arguments);
  const RunOutcome outcome = waitForAllChildren(std::chrono::seconds(120));
  if (outcome.timedOut || outcome.exits.size() != 1) return -1;
  return outcome.exits.front();
}

std::string installedSuite(const std::string& pDestination) {
  const fs::path suite = VIX_EXAMPLE_SUITE_DIR;
  return pDestination + (suite.is_absolute() ? suite : fs::path(VIX_INSTALL_PREFIX) / suite).string();
}

bool executable(const std::string& pPath) {
  return fs::is_regular_file(pPath) && ::access(pPath.c_str(), X_OK) == 0;
}

TEST(InstallRuleE2E, MachineGetsTheRegistryToolAndTheSuiteOnlyWhenAsked) {
  ScratchFolder scratch("vix-install-rule");
  const std::string destination = scratch.at("dest");
  ASSERT_EQ(install(destination, ""), 0);
  EXPECT_TRUE(executable(destination + VIX_INSTALL_PREFIX "/bin/vixreg"));
  EXPECT_EQ(fs::exists(installedSuite(destination)), bool(VIX_INSTALL_EXAMPLE_SUITE));

  // Asked for by name, the example suite comes with its root copy at the top of its tree.
  ASSERT_EQ(install(destination, "example-suite"), 0);
  const std::string suite = installedSuite(destination);
  EXPECT_TRUE(fs::is_regular_file(suite + "/VixRoot.inf"));
  EXPECT_TRUE(executable(suite + "/VixStarter.exe"));
  EXPECT_TRUE(executable(suite + "/Apps/Starter/Bin/VixStarter-1.exe"));
  EXPECT_TRUE(fs::is_regular_file(suite + "/Apps/Starter/Resources/AppDB/AppDB.vix-db"));
  EXPECT_TRUE(executable(suite + "/Apps/StartCenter/Bin/VixStartCenter.exe"));

  // Installed again, it is replaced whole: nothing of the old tree stays.
  fs::create_directories(suite + "/Apps/Left");
  writeText(suite + "/Apps/Left/over.txt", "old");
  ASSERT_EQ(install(destination, "example-suite"), 0);
  EXPECT_FALSE(fs::exists(suite + "/Apps/Left"));
  EXPECT_TRUE(executable(suite + "/VixStarter.exe"));
}

TEST(InstallRuleE2E, FolderOfOtherFilesIsNeverEmptied) {
  ScratchFolder scratch("vix-install-rule");
  const std::string destination = scratch.at("dest");
  const std::string suite = installedSuite(destination);
  fs::create_directories(suite);
  writeText(suite + "/mine.txt", "keep");
  EXPECT_NE(install(destination, "example-suite"), 0);
  EXPECT_EQ(readText(suite + "/mine.txt"), "keep");
  EXPECT_FALSE(fs::exists(suite + "/VixStarter.exe"));
}

}  // namespace
