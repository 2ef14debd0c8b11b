// The installer's unattended run as a person starts it: the root copy of an example suite with
// "-INSTALLER -SYNC -SOURCE <suite> -TARGET <empty folder>" installs the whole suite into the
// folder, writes the marker and ends with exit code 0; a second run copies nothing. Typed in a
// shell with native paths that hold no blank the run works alike, and the root copy ends with
// the working copy's exit code: 0 after an install, 1 for a target it must refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/registry/Registry.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kRunBound = std::chrono::seconds(90);

// What a file of a tree is: its size, its modification time and its inode, by relative path.
struct FileFacts {
  uintmax_t size = 0;
  fs::file_time_type written;
  ino_t inode = 0;
};

// Whether two files hold the same bytes, read in large blocks.
bool sameBytes(const std::string& pOne, const std::string& pTwo) {
  std::ifstream one(pOne, std::ios::binary), two(pTwo, std::ios::binary);
  std::vector<char> a(1 << 20), b(1 << 20);
  while (one && two) {
    one.read(a.data(), static_cast<std::streamsize>(a.size()));
    two.read(b.data(), static_cast<std::streamsize>(b.size()));
    if (one.gcount() != two.gcount() ||
        std::memcmp(a.data(), b.data(), static_cast<size_t>(one.gcount())) != 0)
      return false;
  }
  return one.eof() && two.eof();
}

std::map<std::string, FileFacts> treeFacts(const std::string& pRoot) {
  std::map<std::string, FileFacts> facts;
  for (const auto& entry : fs::recursive_directory_iterator(pRoot)) {
    if (!entry.is_regular_file()) continue;
    struct stat status;
    ::stat(entry.path().c_str(), &status);
    facts[fs::relative(entry.path(), pRoot).string()] =
        FileFacts{entry.file_size(), entry.last_write_time(), status.st_ino};
  }
  return facts;
}

// What the installer takes from a suite: everything below a folder and the executables of the
// root, the filtered names ("_", "Thumbs.db", "Projects\") left out.
bool installed(const std::string& pRelative) {
  const bool inRoot = pRelative.find('/') == std::string::npos;
  if (inRoot && fs::path(pRelative).extension() != ".exe") return false;
  std::string upperName;
  for (char c : pRelative) upperName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upperName.find("/_") == std::string::npos && upperName[0] != '_' &&
         upperName.find("PROJECTS/") == std::string::npos && !upperName.ends_with("THUMBS.DB");
}

class InstallerE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    becomeSubreaper();
    suite_ = std::make_unique<ExampleSuite>(folder_.at("example suite"));
    run_ = std::make_unique<RunEnvironment>(folder_.at("run"));
    registry::Registry::resetInstance();
    fs::create_directories(target());
  }
  void TearDown() override {
    run_.reset();
    registry::Registry::resetInstance();
  }

  // Both roots hold a blank, so the command line carries them quoted: the starter's scanner
  // reads an unquoted value only up to the next "-" or "/", which every native path holds.
  std::string target() const { return folder_.at("installed suite"); }

  RunOutcome install() {
    startProgram(
        suite_->at("VixStarter.exe"),
        {u"-INSTALLER", u"-SYNC", u"-SOURCE", fromUtf8(suite_->root()), u"-TARGET", fromUtf8(target())},
        suite_->root());
    return waitForAllChildren(kRunBound);
  }

  ScratchFolder folder_{"vix-installer-e2e"};
  std::unique_ptr<ExampleSuite> suite_;
  std::unique_ptr<RunEnvironment> run_;
};

void expectEveryProcessEndedWell(const RunOutcome& pOutcome) {
  EXPECT_FALSE(pOutcome.timedOut) << "a program of the run was still running and has been killed";
  EXPECT_FALSE(pOutcome.exits.empty());
  for (int exit : pOutcome.exits) EXPECT_EQ(exit, 0);
}

TEST_F(InstallerE2E, UnattendedRunInstallsTheSuiteAndASecondRunCopiesNothing) {
  const RunOutcome first = install();
  expectEveryProcessEndedWell(first);

  const std::map<std::string, FileFacts> source = treeFacts(suite_->root());
  const std::map<std::string, FileFacts> copied = treeFacts(target());
  size_t expected = 0;
  for (const auto& [name, facts] : source) {
    if (!installed(name)) continue;
    ++expected;
    const auto found = copied.find(name);
    ASSERT_NE(found, copied.end()) << name << " was not installed";
    ASSERT_EQ(found->second.size, facts.size) << name;
    EXPECT_TRUE(sameBytes(suite_->at(name), target() + "/" + name)) << name << " differs";
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(found->second.written - facts.written).count(),
              0)
        << name;
  }
  EXPECT_GT(expected, 5u);
  EXPECT_TRUE(copied.count("Apps/Starter/Bin/VixStarter-2.exe"));
  ASSERT_TRUE(copied.count("VixRoot.Inf")) << "no marker written";
  EXPECT_EQ(copied.at("VixRoot.Inf").size, 0u);
  // Nothing but the suite's files and the marker arrived.
  EXPECT_EQ(copied.size(), expected + 1);

  const RunOutcome second = install();
  expectEveryProcessEndedWell(second);
  const std::map<std::string, FileFacts> again = treeFacts(target());
  ASSERT_EQ(again.size(), copied.size());
  for (const auto& [name, facts] : copied) {
    if (name == "VixRoot.Inf") continue;
    const auto found = again.find(name);
    ASSERT_NE(found, again.end()) << name;
    EXPECT_EQ(found->second.inode, facts.inode) << name << " was copied again";
    EXPECT_EQ(found->second.written, facts.written) << name;
  }
}

// As typed in a shell: "VixStarter.exe -INSTALLER -SYNC -SOURCE /abs/src/ -TARGET /abs/dst/".
// The paths hold no blank, so nothing but the rebuilt command line keeps them whole.
TEST_F(InstallerE2E, NativePathsTypedInAShellInstallAndARefusedTargetEndsWithOne) {
  const ExampleSuite plain(folder_.at("plain/suite"));
  const auto run = [&](const std::string& pTarget) {
    startProgram(
        plain.at("VixStarter.exe"),
        {u"-INSTALLER", u"-SYNC", u"-SOURCE", fromUtf8(plain.root() + "/"), u"-TARGET", fromUtf8(pTarget)},
        folder_.at("plain"));
    return waitForAllChildren(kRunBound);
  };
  const std::string target = folder_.at("plain/installed") + "/";
  const RunOutcome installedRun = run(target);
  // The root copy collects its working copy itself; what the working copy started (the target's
  // starter with "update") comes back to this process.
  expectEveryProcessEndedWell(installedRun);
  EXPECT_TRUE(fs::exists(target + "Apps/Starter/Bin/VixStarter-2.exe"));
  EXPECT_TRUE(fs::exists(target + "VixRoot.Inf"));

  // A new folder inside the source: refused, nothing written, and the caller learns it.
  const RunOutcome refused = run(plain.root() + "/Neu/");
  EXPECT_FALSE(refused.timedOut);
  // Only the root copy ends here, with the working copy's code: nothing else was started.
  EXPECT_EQ(refused.exits, (std::vector<int>{1}));
  EXPECT_FALSE(fs::exists(plain.at("Neu")));
}

// Typed where there is no screen at all (a script, a remote shell), with no dialog script: the
// unattended run installs and reports as it does on a desktop, and Qt never ends it.
TEST_F(InstallerE2E, UnattendedRunNeedsNoScreen) {
  for (const char* name :
       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VIX_DIALOG_SCRIPT", "VIX_DIALOG_LOG"}) {
    run_->unset(name);
  }
  const RunOutcome outcome = install();
  expectEveryProcessEndedWell(outcome);
  EXPECT_TRUE(fs::exists(target() + "/Apps/Starter/Bin/VixStarter-2.exe"));
}

}  // namespace
