// Every windowed program started where it has no screen, as a script or a remote shell starts
// it: one line on standard error that names what is missing, exit code 2, never Qt's abort by
// SIGABRT; nothing of the start goes on (no application started, no cache copy).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/SuiteRun.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::testing;
namespace fs = std::filesystem;

namespace {

constexpr auto kBound = std::chrono::seconds(60);
constexpr int kNoSession = 2;

// A display number no X server of this machine listens on.
std::string unusedDisplay() {
  for (int n = 97; n < 400; ++n) {
    const std::string number = std::to_string(n);
    if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock"))
      return ":" + number;
  }
  return ":399";
}

struct SessionCase {
  const char* name;
  // The settings of the case (the session's others are removed); "@" stands for the run folder.
  std::vector<std::pair<std::string, std::string>> settings;
  // What the line names ("@" the run folder, "%" the display number of the case).
  std::string says;
};

std::string filled(std::string pText, const std::string& pFolder, const std::string& pDisplay) {
  for (size_t at = pText.find('@'); at != std::string::npos; at = pText.find('@', at + pFolder.size()))
    pText.replace(at, 1, pFolder);
  for (size_t at = pText.find('%'); at != std::string::npos; at = pText.find('%', at + pDisplay.size()))
    pText.replace(at, 1, pDisplay);
  return pText;
}

const SessionCase kSessions[] = {
    {"Nothing", {}, "no display for its windows: neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {"DisplayWithoutServer",
     {{"DISPLAY", "%"}},
     "no display for its windows: the X display DISPLAY=% cannot be opened"},
    {"WaylandSocketNotThere",
     {{"WAYLAND_DISPLAY", "wayland-vix-none"}, {"XDG_RUNTIME_DIR", "@"}},
     "no display for its windows: the Wayland display WAYLAND_DISPLAY=wayland-vix-none cannot be opened: "
     "nothing answers on @/wayland-vix-none"},
    {"XcbChosenWithoutDisplay",
     {{"QT_QPA_PLATFORM", "xcb"}},
     "no display for its windows: QT_QPA_PLATFORM=xcb: DISPLAY is not set"},
};

struct ProgramCase {
  const char* name;
  const char* path;  // below the build's programs, or with "suite/" below the example suite
  std::vector<std::string> arguments;
  const char* says;  // the name the line begins with
};

const ProgramCase kPrograms[] = {
    {"StartCenter", "VixStartCenter", {}, "VixStartCenter"},
    {"OSDServer", "VixOSDServer", {}, "VixOSDServer"},
    {"ScreenClient", "LumScreenClient", {"127.0.0.1"}, "LumScreenClient"},
    // The mode word keeps the server from the client mode's look around the network.
    {"ScreenServer", "LumScreenServer", {"SERVER"}, "LumScreenServer"},
    {"StarterAlt", "suite/VixStarterAlt.exe", {"Notizen"}, "VixStarterAlt"},
    {"StarterWorkingCopy", "suite/Apps/Starter/Bin/VixStarter-2.exe", {"Notizen"}, "VixStarter-2"},
};

const ExampleSuite& exampleSuite() {
  static ScratchFolder folder("vix-suite-nodisplay");
  static const ExampleSuite suite = [] {
    becomeSubreaper();
    return ExampleSuite(folder.at("suite"));
  }();
  return suite;
}

class NoDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    suite_ = &exampleSuite();
    folder_ = std::make_unique<ScratchFolder>("vix-nodisplay-run");
    run_ = std::make_unique<RunEnvironment>(folder_->path());
    run_->set("MORVANE", suite_->root());
    // No session at all, and no dialog script, which would paint in memory.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                             "XDG_SESSION_TYPE", "VIX_DIALOG_SCRIPT"})
      run_->unset(name);
  }
  void TearDown() override {
    run_.reset();
    folder_.reset();
  }

  void apply(const SessionCase& pCase) {
    for (const auto& [name, value] : pCase.settings)
      run_->set(name, filled(value, folder_->path(), display_));
  }
  std::string path(const std::string& pPath) const {
    return pPath.rfind("suite/", 0) == 0 ? suite_->at(pPath.substr(6))
                                         : std::string(VIX_BIN_DIR) + "/" + pPath;
  }

  const ExampleSuite* suite_ = nullptr;
  std::unique_ptr<ScratchFolder> folder_;
  std::unique_ptr<RunEnvironment> run_;
  const std::string display_ = unusedDisplay();
};

TEST_F(NoDisplay, EveryWindowedProgramSaysWhatIsMissingAndEnds) {
  for (const SessionCase& session : kSessions) {
    apply(session);
    const std::string says = filled(session.says, folder_->path(), display_);
    for (const ProgramCase& program : kPrograms) {
      SCOPED_TRACE(std::string(program.name) + " / " + session.name);
      ChildProcess::Options options;
      options.arguments = program.arguments;
      options.folder = suite_->root();
      options.input = ChildProcess::Stream::Null;
      options.output = ChildProcess::Stream::Pipe;
      options.errors = ChildProcess::Stream::Pipe;
      ChildProcess child(path(program.path), options);
      ASSERT_TRUE(child.collect(kBound)) << "still running";
      EXPECT_FALSE(child.signalled()) << "ended by signal " << child.exitCode() - 128;
      EXPECT_EQ(child.exitCode(), kNoSession) << child.errors();
      EXPECT_EQ(child.errors(), std::string(program.says) + ": " + says + "\n");
      EXPECT_FALSE(fs::exists(run_->report())) << "an application was started";
      EXPECT_FALSE(fs::exists(run_->cacheFolder())) << "a cache copy was made";
    }
    for (const auto& setting : session.settings) run_->unset(setting.first);
  }
}

// The root copy hands over without waiting, as it always does: its own exit code is 0, the
// working copy's is the one that says nothing could be shown.
TEST_F(NoDisplay, TheRootCopyHandsOverAndTheWorkingCopyEnds) {
  startProgram(suite_->at("VixStarter.exe"), {u"Notizen"}, suite_->root());
  RunOutcome outcome = waitForAllChildren(kBound);
  ASSERT_FALSE(outcome.timedOut);
  std::sort(outcome.exits.begin(), outcome.exits.end());
  EXPECT_EQ(outcome.exits, (std::vector<int>{0, kNoSession}));
  EXPECT_FALSE(fs::exists(run_->report())) << "an application was started";
}

// A silent start that shows nothing needs no screen and starts the application.
TEST_F(NoDisplay, ASilentStartNeedsNone) {
  startProgram(suite_->at("VixStarter.exe"), {u"-SILENT", u"Notizen"}, suite_->root());
  const RunOutcome outcome = waitForAllChildren(kBound);
  ASSERT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.exits, std::vector<int>(3, 0));
  EXPECT_TRUE(fs::exists(run_->report())) << "the application was not started";
}

}  // namespace
