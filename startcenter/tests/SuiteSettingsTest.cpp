// The settings object: the suite root from the environment and the registry in the starter's
// order, always ending in a backslash, and the theme colours.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "corelib/cls_Registry.h"
#include "platform/registry/Registry.h"
#include "startcenter/SuiteSettings.h"
#include "suite/core/CoreRegistry.h"
#include "testing/TestFiles.h"

using namespace vix;

using namespace vix::startcenter;

namespace {

constexpr char16_t kQuillmark[] = u"Software\\Quillmark\\Morvane\\Config\\BasePath";
constexpr char16_t kMorvane[] = u"Software\\Morvane\\Config\\BasePath";

struct RootCase {
  const char* name;
  const char* kelMorvane;  // nullptr: unset
  const char* morvane;
  const char16_t* machineQuillmark;  // nullptr: not stored
  const char16_t* machineMorvane;
  const char16_t* user;
  const char16_t* root;
};

class Settings : public ::testing::TestWithParam<RootCase> {
 protected:
  // Each case gets its own registry folder through VIX_REGISTRY_DIR, and the registry instance is
  // reset after the variable changes, as TearDown does again.
  void SetUp() override {
    ::setenv("VIX_REGISTRY_DIR", folder_.path().c_str(), 1);
    registry::Registry::resetInstance();
  }
  void TearDown() override {
    // Clears both root variables too, so a value one case set never reaches the next test.
    for (const char* name : {"KEL_MORVANE", "MORVANE", "VIX_REGISTRY_DIR"}) ::unsetenv(name);
    registry::Registry::resetInstance();
  }
  vix::testing::ScratchFolder folder_{"vix-startcenter-settings"};
};

TEST_P(Settings, TakesTheFirstRootSourceThatIsSet) {
  const RootCase& c = GetParam();
  // nullptr removes the variable, while an empty string sets it empty; the MorvaneSecond and
  // NoneSet rows show that an empty value is passed over like an unset one.
  for (auto [name, value] : {std::pair{"KEL_MORVANE", c.kelMorvane}, std::pair{"MORVANE", c.morvane}}) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // The three registry values, in the order in which they are tried after the two variables; a
  // nullptr value is not stored at all.
  const struct {
    int32_t hive;
    const char16_t* key;
    const char16_t* value;
  } values[] = {{HKEY_LOCAL_MACHINE, kQuillmark, c.machineQuillmark},
                {HKEY_LOCAL_MACHINE, kMorvane, c.machineMorvane},
                {HKEY_CURRENT_USER, kMorvane, c.user}};
  for (const auto& v : values) {
    if (v.value) {
      ASSERT_TRUE(core().registry().storeString(v.hive, v.key, v.value));
    }
  }
  SuiteSettings settings;
  EXPECT_FALSE(settings.suitePathSet());  // nothing before the preparing
  settings.prepare();
  EXPECT_EQ(toUtf8(settings.suitePath()), toUtf8(c.root));
  // A non-empty expected root means a root was found; NoneSet expects an empty path and false.
  EXPECT_EQ(settings.suitePathSet(), *c.root != 0);
}

const RootCase kRoots[] = {
    {"KelMorvaneFirst", "C:\\Kel", "C:\\Mor", u"C:\\Q", u"C:\\M", u"C:\\U", u"C:\\Kel\\"},
    {"MorvaneSecond", "", "C:\\Mor\\", u"C:\\Q", u"C:\\M", u"C:\\U", u"C:\\Mor\\"},
    {"MachineQuillmarkThird", nullptr, "", u"C:\\Q", u"C:\\M", u"C:\\U", u"C:\\Q\\"},
    {"MachineMorvaneFourth", nullptr, nullptr, u"", u"C:\\M", u"C:\\U", u"C:\\M\\"},
    {"UserLast", nullptr, nullptr, nullptr, nullptr, u"D:\\Vix Suite", u"D:\\Vix Suite\\"},
    {"NativeValue", nullptr, "/srv/vix", nullptr, nullptr, nullptr, u"Z:\\srv\\vix\\"},
    {"NoneSet", nullptr, "", nullptr, nullptr, u"", u""},
};
INSTANTIATE_TEST_SUITE_P(Sources, Settings, ::testing::ValuesIn(kRoots),
                         [](const auto& pInfo) { return std::string(pInfo.param.name); });

TEST(SettingsColours, ThemeColourTwoIsTheSuitesBlue) {
  SuiteSettings settings;
  // rgb puts its third argument in the high byte and its first in the low one: rgb(0, 106, 181) =
  // 181 * 65536 + 106 * 256 = 11889152.
  EXPECT_EQ(settings.themeColor(2), 181 * 65536 + 106 * 256);
  EXPECT_EQ(SuiteSettings::rgb(0, 106, 181), 11889152);
  EXPECT_NE(settings.themeColor(1), settings.themeColor(2));
  // Index 0 and an index far past the theme's colours both give 0.
  EXPECT_EQ(settings.themeColor(0), 0);
  EXPECT_EQ(settings.themeColor(99), 0);
}

}  // namespace
