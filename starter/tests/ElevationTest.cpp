// The elevated restart's request, made to a stand-in for pkexec (testing/pkexec) that writes it
// down and runs it as pkexec does: the installed root starter itself with the hand-over of the
// suite's folder and the user's arguments, no env and no shell; the package's polkit action is
// the one chosen, keeps the display and names the folder; the user's runtime folder and suite
// variables do not reach root's run.
#include "starter/check/Elevation.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/runtime/Pump.h"
#include "platform/winpath/ProcessStart.h"
#include "starter/tests/StarterFixture.h"
#include "testing/PkexecRequest.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::starter;
using vix::testing::requestValues;

namespace {

class ElevatedRestart : public vix::testing::StarterSandbox {
 protected:
  void SetUp() override {
    StarterSandbox::SetUp();
    env_.emplace();
    make("root home");
    const char* path = std::getenv("PATH");
    env_->set("PATH", std::string(VIX_STANDIN_PKEXEC_DIR) + ":" + (path ? path : ""));
    env_->set("VIX_PKEXEC_LOG", folder_.at("request"));
    env_->set("VIX_PKEXEC_POLICY", VIX_ELEVATION_POLICY);
    env_->set("VIX_PKEXEC_PROGRAM", findOnSearchPath("true"));
    env_->set("VIX_PKEXEC_HOME", folder_.at("root home"));
  }
  void TearDown() override {
    env_.reset();
    StarterSandbox::TearDown();
  }
  // The request log's text; waits at most ten seconds for the stand-in to write it.
  std::string request() {
    vix::waitFor(std::chrono::seconds(10), [&] { return std::filesystem::exists(folder_.at("request")); });
    return vix::testing::readFile(folder_.at("request"));
  }

  std::optional<vix::testing::EnvironmentScope> env_;
};

TEST_F(ElevatedRestart, AsksForTheInstalledStarterUnderTheSuitesAction) {
  make("Meine Suite");
  env_->set("DISPLAY", ":77");
  env_->set("XAUTHORITY", "/home/a/.Xauthority");
  env_->set("XDG_RUNTIME_DIR", "/run/user/1000");
  env_->set("WAYLAND_DISPLAY", "wayland-0");
  env_->set("MORVANE", "/home/a/outer");
  const std::string suite = folder_.at("Meine Suite");
  restartElevated(installedStarter(), suite,
                  u"Notizen -BASEPATH /home/a/outer/ \"Z:\\tmp\\Mit Blank\\a.vxn\"");
  const std::string asked = request();

  // The program itself, then the hand-over, then the user's arguments as they were split.
  EXPECT_EQ(requestValues(asked, "program"), std::vector<std::string>{installedStarter()});
  EXPECT_EQ(requestValues(asked, "argument"),
            (std::vector<std::string>{"--elevated-suite", suite, "Notizen", "-BASEPATH", "/home/a/outer/",
                                      "Z:\\tmp\\Mit Blank\\a.vxn"}));
  EXPECT_EQ(requestValues(asked, "caller-folder"), std::vector<std::string>{suite});
  EXPECT_EQ(requestValues(asked, "action"), std::vector<std::string>{"de.morvane.vix.starter.install"});
  EXPECT_EQ(requestValues(asked, "allow_gui"), std::vector<std::string>{"true"});
  const std::vector<std::string> message = requestValues(asked, "message");
  ASSERT_EQ(message.size(), 1u);
  EXPECT_NE(message[0].find("Vix suite"), std::string::npos) << message[0];
  EXPECT_NE(message[0].find("--elevated-suite " + suite + " Notizen"), std::string::npos) << message[0];

  // Root's run keeps the display and nothing of the user's own folders or suite variables.
  const std::vector<std::string> environment = requestValues(asked, "environment");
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
  env_->set("DISPLAY", ":77");
  restartElevated(folder_.at("VixStarter"), folder_.path(), u"UPDATE");
  const std::string asked = request();
  EXPECT_EQ(requestValues(asked, "action"), std::vector<std::string>{"org.freedesktop.policykit.exec"});
  EXPECT_EQ(requestValues(asked, "allow_gui"), std::vector<std::string>{"false"});
  for (const std::string& variable : requestValues(asked, "environment"))
    EXPECT_NE(variable.rfind("DISPLAY=", 0), 0u);
}

TEST_F(ElevatedRestart, WithoutPkexecNothingIsStarted) {
  env_->set("PATH", folder_.at("root home"));
  restartElevated(installedStarter(), folder_.path(), u"UPDATE");
  EXPECT_FALSE(std::filesystem::exists(folder_.at("request")));
}

}  // namespace
