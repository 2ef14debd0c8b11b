// The caller's variables that a program with gained rights drops before Qt starts.
#include "platform/forms/SecureEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "testing/TestFiles.h"

using namespace vix;

namespace {

// Every code-loading variable gets the same planted path, so the loop below can see each one
// vanish and be reported.
TEST(SecureEnvironment, WithGainedRightsNothingOfTheCallersChoosesCode) {
  vix::testing::EnvironmentScope environment;
  for (const std::string& name : forms::codeLoadingVariables()) environment.set(name, "/home/a/planted");
  // Variables that load nothing stay: the display, scaling, logging, the suite's own.
  const char* kept[] = {"DISPLAY", "QT_SCALE_FACTOR", "QT_LOGGING_RULES", "QT_DEBUG_PLUGINS",
                        "VIX_REGISTRY_DIR"};
  // These are set to "1" so that, after each drop, they can be checked for having survived
  // unchanged.
  for (const char* name : kept) environment.set(name, "1");

  struct Platform {
    const char* value;
    bool stays;
  };
  // Only a bare xcb, offscreen or wayland stays; a name with options, a list, vnc or a path is
  // dropped like a code-loading variable.
  const Platform platforms[] = {
      {"xcb", true},          {"offscreen", true},        {"wayland", true},
      {"vnc", false},         {"xcb:plugin=/x", false},   {"linuxfb:fb=/dev/fb0", false},
      {"wayland;xcb", false}, {"/home/a/platform", false}};
  for (const Platform& p : platforms) {
    SCOPED_TRACE(p.value);
    environment.set("QT_QPA_PLATFORM", p.value);
    // Without gained rights everything stays as the caller set it.
    EXPECT_TRUE(forms::dropCodeLoadingVariables(false).empty());
    EXPECT_STREQ(std::getenv("QT_PLUGIN_PATH"), "/home/a/planted");

    // The returned list names what was dropped; each code-loading name must be both unset and
    // listed.
    std::vector<std::string> dropped = forms::dropCodeLoadingVariables(true);
    for (const std::string& name : forms::codeLoadingVariables()) {
      EXPECT_EQ(std::getenv(name.c_str()), nullptr) << name;
      EXPECT_NE(std::find(dropped.begin(), dropped.end(), name), dropped.end()) << name;
    }
    // QT_QPA_PLATFORM must agree with `stays` twice: still in the environment, and absent from the
    // dropped list.
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM") != nullptr, p.stays);
    EXPECT_EQ(std::find(dropped.begin(), dropped.end(), "QT_QPA_PLATFORM") == dropped.end(), p.stays);
    for (const char* name : kept) EXPECT_STREQ(std::getenv(name), "1") << name;
    // The drop unset them, so they are planted again and each platform case starts from the same
    // state.
    for (const std::string& name : forms::codeLoadingVariables()) environment.set(name, "/home/a/planted");
  }
  // The list must hold at least these names; if one went missing from it, the loop above would
  // pass without ever checking it.
  for (const char* name :
       {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME",
        "QT_QPA_GENERIC_PLUGINS", "QT_IM_MODULE", "QT_VULKAN_LIB", "GTK_MODULES"}) {
    const auto& names = forms::codeLoadingVariables();
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

}  // namespace
