#include "starter/flow/StarterUiModule.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/winpath/SupportLibrary.h"
#include "starter/flow/cls_Starter.h"
#include "starter/tests/StarterFixture.h"

namespace vix::testing {
namespace {

const char* const kStamp = "vix-test-stamp";

std::string folder(const char* pName) {
  return std::string(VIX_BIN_DIR) + "/" + pName + "/";
}

TEST(StarterUiModule, NameCarriesTheStamp) {
  EXPECT_EQ(StarterUiModule::FILENAME("1.0.0-x"), "libvixstarterui-1.0.0-x.so");
  EXPECT_FALSE(StarterUiModule::STAMP().empty());
  EXPECT_EQ(StarterUiModule::STAMP().find_first_of("/\\ "), std::string::npos);
}

TEST(StarterUiModule, WithoutTheModuleEveryWindowCountsAsClosed) {
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-none"));
  ModuleWindows windows(module);

  // Letting events run and waiting need no window.
  windows.DOEVENTS();
  windows.WAIT(0);
  EXPECT_EQ(module.LOADED(), nullptr);
  EXPECT_TRUE(module.REASON().empty());

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(windows.MESSAGE(u"Frage?", 4, u"Titel", u"QUESTION"), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(module.UI(), nullptr);
  EXPECT_NE(module.REASON().find("libvixstarterui-vix-test-stamp.so"), std::string::npos) << module.REASON();
  EXPECT_NE(said.find("going on without windows"), std::string::npos) << said;
  EXPECT_NE(said.find("Frage?"), std::string::npos) << said;

  EXPECT_EQ(windows.CONFIRM(u"Sicher?"), 7);
  EXPECT_EQ(windows.FOLDER(u"Ordner"), Text());
  EXPECT_EQ(windows.INPBOX(u"Name"), Text());
  StarterWindows::AppChoice choice{u"alt", u"-x", true};
  windows.APPSELECT({u"Notizen"}, choice);
  EXPECT_EQ(choice.SELECTION, Text());
  std::vector<Text> actions{u"REG/a/b"};
  const StarterWindows::UpdateChoice update = windows.UPDATENEEDED(actions);
  EXPECT_FALSE(update.RETRY);
  EXPECT_FALSE(update.OK);
  windows.APPADMIN();
  windows.ERRMSG(u"Fehler");
  windows.TEXT(u"Text", u"Info:");
  windows.SYSTEMMESSAGE(u"System", true);
  EXPECT_EQ(windows.PROGRESS(), nullptr);

  // The splash keeps its lines unseen.
  StarterSplash& splash = windows.SPLASH(StarterTraits{});
  splash.SHOW();
  splash.SETLINE(StarterSplash::Line::action, u"Bitte warten");
  EXPECT_EQ(splash.LINE(StarterSplash::Line::action), u"Bitte warten");
  EXPECT_EQ(splash.LINE(StarterSplash::Line::file), Text());
  EXPECT_EQ(&windows.SPLASH(StarterTraits{StarterVariant::alt}), &splash);
}

TEST(StarterUiModule, AModuleOfAnotherBuildIsNeverOpened) {
  // Its opening would end this process.
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-other"));
  ModuleWindows windows(module);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(windows.CONFIRM(u"Sicher?"), 7);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(module.UI(), nullptr);
  EXPECT_NE(module.REASON().find("\"another-build\""), std::string::npos) << module.REASON();
  EXPECT_NE(module.REASON().find(std::string("\"") + kStamp + "\""), std::string::npos) << module.REASON();
  EXPECT_NE(said.find(module.REASON()), std::string::npos) << said;
}

TEST(StarterUiModule, TheOwnModuleShowsEveryWindowOnceLoaded) {
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-own"));
  ModuleWindows windows(module);
  SupportLibrary probe("libvixstarterui-vix-test-stamp.so");
  probe.setFolder(folder("starterui-own"));
  const auto asked = probe.get<int (*)()>("vixFakeUiAsked");
  const auto events = probe.get<int (*)()>("vixFakeUiEvents");
  const int askedBefore = asked();
  const int eventsBefore = events();

  windows.DOEVENTS();
  EXPECT_EQ(module.LOADED(), nullptr);
  EXPECT_EQ(events(), eventsBefore);

  EXPECT_EQ(windows.MESSAGE(u"Frage?", 4, u"Titel", u"QUESTION"), 42);
  ASSERT_NE(module.LOADED(), nullptr);
  EXPECT_TRUE(module.REASON().empty());
  EXPECT_EQ(windows.FOLDER(u"Ordner"), u"C:\\Chosen\\");
  EXPECT_EQ(windows.INPBOX(u"Name"), u"typed");
  EXPECT_EQ(windows.CONFIRM(u"Sicher?"), 6);
  StarterWindows::AppChoice choice;
  windows.APPSELECT({u"Notizen", u"Kalender"}, choice);
  EXPECT_EQ(choice.SELECTION, u"Notizen");
  std::vector<Text> actions;
  EXPECT_TRUE(windows.UPDATENEEDED(actions).OK);
  EXPECT_EQ(asked() - askedBefore, 6);

  windows.DOEVENTS();
  windows.WAIT(1);
  EXPECT_EQ(events() - eventsBefore, 2);

  StarterSplash& splash = windows.SPLASH(StarterTraits{});
  splash.SETLINE(StarterSplash::Line::app, u"Notizen");
  EXPECT_EQ(splash.LINE(StarterSplash::Line::app), u"shown: Notizen");
  EXPECT_EQ(module.UI()->WAITFORWINDOWS(), 7);
}

using StarterWithoutWindows = StarterSandbox;

// Without the module there is no download window: the update check does not run and asks
// nothing, and the start goes on.
TEST_F(StarterWithoutWindows, TheUpdateCheckDoesNotRun) {
  enter("");
  StarterUiModule module(kStamp);
  module.setFolder(folder("starterui-none"));
  ModuleWindows windows(module);
  cls_Starter starter(StarterTraits{}, windows, &windows.SPLASH(StarterTraits{}));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(starter.UPDATECHECK());
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(starter.downloader(), nullptr);
  EXPECT_NE(said.find("no update check"), std::string::npos) << said;
}

}  // namespace
}  // namespace vix::testing
