// The elevated restart's request, made to a stand-in for pkexec (testing/pkexec) that writes it
// down and runs it as pkexec does: the installed root starter itself with the hand-over of the
// suite's folder and the user's arguments, no env and no shell; the package's polkit action is
// the one chosen, keeps the display and names the folder; the user's runtime folder and suite
// variables do not reach root's run.
#include "starter/check/Elevation.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/winpath/ProcessStart.h"
#include "starter/tests/StarterFixture.h"

using namespace vix;
using namespace vix::starter;

namespace {

class ElevatedRestart : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    StarterSandbox::SetUp();
    for (const char* name : kSaved) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    make("root home");
    ::setenv("PATH", (std::string(VIX_STANDIN_PKEXEC_DIR) + ":" + saved("PATH")).c_str(), 1);
    ::setenv("VIX_PKEXEC_LOG", folder_.at("request").c_str(), 1);
    ::setenv("VIX_PKEXEC_POLICY", VIX_ELEVATION_POLICY, 1);
    ::setenv("VIX_PKEXEC_PROGRAM", findOnSearchPath("true").c_str(), 1);
    ::setenv("VIX_PKEXEC_HOME", folder_.at("root home").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    StarterSandbox::TearDown();
  }
  std::string saved(const char* pName) {
    for (const auto& [name, value] : saved_)
      if (name == pName) return value.value_or("");
    return {};
  }
  // The request's lines; waits at most ten seconds for the stand-in to write them.
  std::vector<std::string> request() {
    for (int i = 0; i < 1000 && !std::filesystem::exists(folder_.at("request")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::istringstream text(vix::testing::readFile(folder_.at("request")));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  static std::vector<std::string> starting(const std::vector<std::string>& pLines, const std::string& pKey) {
    std::vector<std::string> found;
    for (const std::string& line : pLines)
      if (line.rfind(pKey + " ", 0) == 0) found.push_back(line.substr(pKey.size() + 1));
    return found;
  }

  static constexpr const char* kSaved[] = {
      "PATH",    "VIX_PKEXEC_LOG", "VIX_PKEXEC_POLICY", "VIX_PKEXEC_PROGRAM", "VIX_PKEXEC_HOME",
      "DISPLAY", "XAUTHORITY",     "XDG_RUNTIME_DIR",   "WAYLAND_DISPLAY",    "MORVANE"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ElevatedRestart, AsksForTheInstalledStarterUnderTheSuitesAction) {
  make("Meine Suite");
  ::setenv("DISPLAY", ":77", 1);
  ::setenv("XAUTHORITY", "/home/a/.Xauthority", 1);
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  ::setenv("MORVANE", "/home/a/outer", 1);
  const std::string suite = folder_.at("Meine Suite");
  restartElevated(installedStarter(), suite,
                  u"Notizen -BASEPATH /home/a/outer/ \"Z:\\tmp\\Mit Blank\\a.vxn\"");
  const std::vector<std::string> lines = request();

  // The program itself, then the hand-over, then the user's arguments as they were split.
  EXPECT_EQ(starting(lines, "program"), std::vector<std::string>{installedStarter()});
  EXPECT_EQ(starting(lines, "argument"),
            (std::vector<std::string>{"--elevated-suite", suite, "Notizen", "-BASEPATH", "/home/a/outer/",
                                      "Z:\\tmp\\Mit Blank\\a.vxn"}));
  EXPECT_EQ(starting(lines, "caller-folder"), std::vector<std::string>{suite});
  EXPECT_EQ(starting(lines, "action"), std::vector<std::string>{"de.morvane.vix.starter.install"});
  EXPECT_EQ(starting(lines, "allow_gui"), std::vector<std::string>{"true"});
  const std::vector<std::string> message = starting(lines, "message");
  ASSERT_EQ(message.size(), 1u);
  EXPECT_NE(message[0].find("Vix suite"), std::string::npos) << message[0];
  EXPECT_NE(message[0].find("--elevated-suite " + suite + " Notizen"), std::string::npos) << message[0];

  // Root's run keeps the display and nothing of the user's own folders or suite variables.
  const std::vector<std::string> environment = starting(lines, "environment");
  const auto has = [&](const std::string& pVariable) {
    return std::find(environment.begin(), environment.end(), pVariable) != environment.end();
  };
  EXPECT_TRUE(has("DISPLAY=:77"));
  EXPECT_TRUE(has("XAUTHORITY=/home/a/.Xauthority"));
  EXPECT_TRUE(has("HOME=" + folder_.at("root home")));
  for (const std::string& variable : environment) {
    for (const char* name : {"XDG_RUNTIME_DIR=", "WAYLAND_DISPLAY=", "MORVANE="})
      EXPECT_NE(variable.rfind(name, 0), 0u) << variable;
  }
}

// A request that the package's action does not cover gets pkexec's own prompt without the
// display: only the installed starter with the hand-over first is the suite's.
TEST_F(ElevatedRestart, OnlyTheInstalledStarterWithTheHandOverIsTheSuitesAction) {
  ::setenv("DISPLAY", ":77", 1);
  restartElevated(folder_.at("VixStarter"), folder_.path(), u"UPDATE");
  std::vector<std::string> lines = request();
  EXPECT_EQ(starting(lines, "action"), std::vector<std::string>{"org.freedesktop.policykit.exec"});
  EXPECT_EQ(starting(lines, "allow_gui"), std::vector<std::string>{"false"});
  for (const std::string& variable : starting(lines, "environment"))
    EXPECT_NE(variable.rfind("DISPLAY=", 0), 0u);
}

TEST_F(ElevatedRestart, WithoutPkexecNothingIsStarted) {
  ::setenv("PATH", folder_.at("root home").c_str(), 1);
  restartElevated(installedStarter(), folder_.path(), u"UPDATE");
  EXPECT_FALSE(std::filesystem::exists(folder_.at("request")));
}

}  // namespace
