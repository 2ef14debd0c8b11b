// The stored time of the last installed update: default, read, store, and a broken value.
#include "starter/flow/cls_StarterSettings.h"

#include "corelib/cls_Registry.h"
#include "platform/runtime/Locale.h"
#include "starter/tests/StarterFixture.h"

using namespace vix;

using namespace vix::starter;

namespace {

class StarterSettings : public vix::testing::StarterSandbox {};

TEST_F(StarterSettings, ReadsAndStoresTheLastUpdateCheck) {
  cls_StarterSettings settings;
  const double fallback = *parseDate(u"2009-01-01 10:00:00");
  EXPECT_DOUBLE_EQ(settings.UPDATECHECKLAST, fallback);
  settings.READ();
  EXPECT_DOUBLE_EQ(settings.UPDATECHECKLAST, fallback);

  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, cls_StarterSettings::kValue, u"2026-03-04 05:06:07");
  settings.READ();
  EXPECT_DOUBLE_EQ(settings.UPDATECHECKLAST, *parseDate(u"2026-03-04 05:06:07"));

  // A value that is no date keeps what was read before.
  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, cls_StarterSettings::kValue, u"gestern");
  settings.READ();
  EXPECT_DOUBLE_EQ(settings.UPDATECHECKLAST, *parseDate(u"2026-03-04 05:06:07"));

  settings.UPDATECHECKLAST = *parseDate(u"2026-12-24 18:30:00");
  settings.STORE();
  EXPECT_EQ(toUtf8(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, cls_StarterSettings::kValue)),
            "2026-12-24 18:30:00");
}

}  // namespace
