// LumScreenServer as a process under a German locale, which its Qt application takes from the
// environment: the number of clients typed with a decimal comma through the toolbar's settings
// reads as the suite's own profile reads it, and the settings store it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "screenserver/tests/ProcessOnX11.h"
#include "testing/MadeLocales.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::testing;

namespace {

class ScreenServerLocaleX11 : public x11test::ProcessOnX11 {
 protected:
  std::string dialogs() const { return readFile(folder_.at("dialogs.log")); }
  size_t dialogCount() const {
    const std::string log = dialogs();
    return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
  }
  // Clicks the settings button and waits until pCount windows were shown in all.
  bool settingsAnswered(size_t pCount) {
    // Five buttons before the off button in server mode: the settings button is the fifth.
    clickButton(4);
    return waitFor(ScreenServerProcess::kBound, [&] { return dialogCount() >= pCount; });
  }
};

TEST_F(ScreenServerLocaleX11, ClientsWithADecimalCommaUnderAGermanLocale) {
  std::string reason;
  const std::optional<std::string> locales = MadeLocales::folderWith("de_DE.UTF-8", reason);
  if (!locales) GTEST_SKIP() << "cannot run under de_DE.UTF-8: " << reason;
  env_.set("LOCPATH", *locales);
  env_.unset("LC_ALL");
  env_.unset("LC_NUMERIC");
  env_.set("LANG", "de_DE.UTF-8");
  env_.unset("VIX_LOCALE");
  std::ofstream(folder_.at("script.txt")) << "frm_OmbrPopup select mnu_Popup Clients: 40\n"
                                             "frm_UIValue type txt_Input 4,6; click but_OK\n"
                                             "frm_OmbrPopup select mnu_Popup Hoch\n";
  env_.set("VIX_DIALOG_SCRIPT", folder_.at("script.txt"));
  env_.set("VIX_DIALOG_LOG", folder_.at("dialogs.log"));

  ScreenServerProcess program(VIX_BIN_DIR "/LumScreenServer", {u"SERVER"}, folder_.at("root"));
  ASSERT_TRUE(toolbarOnScreen(qRgb(192, 64, 0)));
  ASSERT_TRUE(settingsAnswered(2)) << dialogs();
  // 4,6 is 5 when rounded, the smallest number of clients: no word of a value out of range.
  ASSERT_TRUE(settingsAnswered(3)) << dialogs();
  clickButton(5);
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.exitCode(), 0);

  const std::string log = dialogs();
  EXPECT_EQ(log.find("frm_UIMessage"), std::string::npos) << log;
  EXPECT_NE(log.find("frm_UIValue\tClients\t"), std::string::npos) << log;
  EXPECT_EQ(dialogCount(), 3u) << log;
  registry::Registry::resetInstance();
  EXPECT_EQ(REGISTRY().READ().LONGVAL(HKEY_CURRENT_USER, kConfig + u"Quality", -1), 2)
      << "the settings were stored";
  EXPECT_EQ(REGISTRY().READ().LONGVAL(HKEY_CURRENT_USER, kConfig + u"Clients", -1), 5);
}

}  // namespace
