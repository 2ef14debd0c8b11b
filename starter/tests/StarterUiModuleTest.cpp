/*
 * These tests cover loading the optional window library whose file name carries a build stamp, and
 * the ModuleWindows that pass every dialog through it. Loading is lazy: doEvents and wait never
 * open the library, and the first dialog call does. If the library is missing or reports another
 * stamp, reason() says why, a note goes to stderr, and each dialog gives a fixed "closed" answer:
 * 0 for message, 7 for confirm, empty text for folder and input. With the test library in place,
 * its answers and counters are read through a second SupportLibrary handle. A cls_Starter built on
 * module-less windows skips the update check.
 */
#include "starter/flow/StarterUiModule.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/winpath/SupportLibrary.h"
#include "starter/flow/cls_Starter.h"
#include "starter/tests/StarterFixture.h"

namespace vix::testing {
using namespace vix::starter;
namespace {

// The fake library in the "starterui-own" folder is built under this stamp, so its file is
// libvixstarterui-vix-test-stamp.so.
const char* const kStamp = "vix-test-stamp";

std::string folder(const char* pName) {
  // The trailing slash lets the folder be joined directly with a file name.
  return std::string(VIX_BIN_DIR) + "/" + pName + "/";
}

TEST(StarterUiModule, NameCarriesTheStamp) {
  EXPECT_EQ(StarterUiModule::fileName("1.0.0-x"), "libvixstarterui-1.0.0-x.so");
  EXPECT_FALSE(StarterUiModule::stamp().empty());
  // The stamp goes into one file name, so it may hold no slash, backslash or blank.
  EXPECT_EQ(StarterUiModule::stamp().find_first_of("/\\ "), std::string::npos);
}

TEST(StarterUiModule, WithoutTheModuleEveryWindowCountsAsClosed) {
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-none"));
  ModuleWindows windows(module);

  // Letting events run and waiting need no window.
  windows.doEvents();
  windows.wait(0);
  // Neither call loaded the library.
  EXPECT_EQ(module.loaded(), nullptr);
  EXPECT_TRUE(module.reason().empty());

  ::testing::internal::CaptureStderr();
  // The first dialog attempts the load, fails, and answers 0 without a window.
  EXPECT_EQ(windows.message(u"Frage?", 4, u"Titel", u"QUESTION"), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(module.ui(), nullptr);
  // The reason names the exact file that was looked for.
  EXPECT_NE(module.reason().find("libvixstarterui-vix-test-stamp.so"), std::string::npos) << module.reason();
  EXPECT_NE(said.find("going on without windows"), std::string::npos) << said;
  EXPECT_NE(said.find("Frage?"), std::string::npos) << said;

  EXPECT_EQ(windows.confirm(u"Sicher?"), 7);
  EXPECT_EQ(windows.folder(u"Ordner"), Text());
  EXPECT_EQ(windows.inputBox(u"Name"), Text());
  StarterWindows::AppChoice choice{u"alt", u"-x", true};
  // The selection comes back empty even though the choice held text before.
  windows.appSelect({u"Notizen"}, choice);
  EXPECT_EQ(choice.selection, Text());
  std::vector<Text> actions{u"REG/a/b"};
  const StarterWindows::UpdateChoice update = windows.updateNeeded(actions);
  EXPECT_FALSE(update.retry);
  EXPECT_FALSE(update.ok);
  windows.appAdmin();
  windows.errorMessage(u"Fehler");
  windows.text(u"Text", u"Info:");
  windows.systemMessage(u"System", true);
  EXPECT_EQ(windows.progress(), nullptr);

  // The splash keeps its lines unseen.
  StarterSplash& splash = windows.splashWindow(StarterTraits{});
  splash.showWindow();
  splash.setLine(StarterSplash::Line::action, u"Bitte warten");
  EXPECT_EQ(splash.line(StarterSplash::Line::action), u"Bitte warten");
  EXPECT_EQ(splash.line(StarterSplash::Line::file), Text());
  // There is one splash object for both build variants.
  EXPECT_EQ(&windows.splashWindow(StarterTraits{StarterVariant::alt}), &splash);
}

TEST(StarterUiModule, AModuleOfAnotherBuildIsNeverOpened) {
  // Its opening would end this process.
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-other"));
  ModuleWindows windows(module);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(windows.confirm(u"Sicher?"), 7);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(module.ui(), nullptr);
  // The reason quotes both the stamp found and the stamp wanted.
  EXPECT_NE(module.reason().find("\"another-build\""), std::string::npos) << module.reason();
  EXPECT_NE(module.reason().find(std::string("\"") + kStamp + "\""), std::string::npos) << module.reason();
  EXPECT_NE(said.find(module.reason()), std::string::npos) << said;
}

TEST(StarterUiModule, TheOwnModuleShowsEveryWindowOnceLoaded) {
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-own"));
  ModuleWindows windows(module);
  // A second handle to the same library reaches the fake's call counters.
  SupportLibrary probe("libvixstarterui-vix-test-stamp.so");
  probe.setFolder(folder("starterui-own"));
  const auto asked = probe.get<int (*)()>("vixFakeUiAsked");
  const auto events = probe.get<int (*)()>("vixFakeUiEvents");
  // The counters live in the library and are never reset, so the test compares differences.
  const int askedBefore = asked();
  const int eventsBefore = events();

  // Before any dialog, doEvents neither loads the library nor reaches it.
  windows.doEvents();
  EXPECT_EQ(module.loaded(), nullptr);
  EXPECT_EQ(events(), eventsBefore);

  EXPECT_EQ(windows.message(u"Frage?", 4, u"Titel", u"QUESTION"), 42);
  ASSERT_NE(module.loaded(), nullptr);
  EXPECT_TRUE(module.reason().empty());
  EXPECT_EQ(windows.folder(u"Ordner"), u"C:\\Chosen\\");
  EXPECT_EQ(windows.inputBox(u"Name"), u"typed");
  EXPECT_EQ(windows.confirm(u"Sicher?"), 6);
  StarterWindows::AppChoice choice;
  windows.appSelect({u"Notizen", u"Kalender"}, choice);
  EXPECT_EQ(choice.selection, u"Notizen");
  std::vector<Text> actions;
  EXPECT_TRUE(windows.updateNeeded(actions).ok);
  // Six asking calls were made: message, folder, inputBox, confirm, appSelect and updateNeeded.
  EXPECT_EQ(asked() - askedBefore, 6);

  windows.doEvents();
  windows.wait(1);
  // Once loaded, doEvents and wait(1) each reach the library once, giving 2.
  EXPECT_EQ(events() - eventsBefore, 2);

  StarterSplash& splash = windows.splashWindow(StarterTraits{});
  splash.setLine(StarterSplash::Line::app, u"Notizen");
  // The fake marks what it shows with the prefix "shown: ".
  EXPECT_EQ(splash.line(StarterSplash::Line::app), u"shown: Notizen");
  EXPECT_EQ(module.ui()->waitForWindows(), 7);
}

using StarterWithoutWindows = StarterSandbox;

// Without the module there is no download window: the update check does not run and asks
// nothing, and the start goes on.
TEST_F(StarterWithoutWindows, TheUpdateCheckDoesNotRun) {
  // The test starts in the sandbox folder itself.
  enter("");
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-none"));
  ModuleWindows windows(module);
  cls_Starter starter(StarterTraits{}, windows, &windows.splashWindow(StarterTraits{}));
  ::testing::internal::CaptureStderr();
  // With no window library, no download window can exist, so the check returns false before
  // creating a downloader and only notes on stderr that it was skipped.
  EXPECT_FALSE(starter.UPDATECHECK());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(starter.downloader(), nullptr);
  EXPECT_NE(said.find("no update check"), std::string::npos) << said;
}

}  // namespace
}  // namespace vix::testing
