/*
 * Keeps the last update time as a date serial and moves it to and from the registry as text.
 */
#include "starter/flow/cls_StarterSettings.h"

#include "corelib/cls_Registry.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "starter/flow/StarterTime.h"

namespace vix::starter {

// If the default text cannot be parsed, value_or gives 0.
cls_StarterSettings::cls_StarterSettings() : UPDATECHECKLAST(parseDate(kDefault).value_or(0)) {}

void cls_StarterSettings::READ() {
  try {
    const Text stored = REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, kValue, kDefault, 1000);
    // A stored text that cannot be parsed leaves the previous value.
    if (const auto date = parseDate(stored)) UPDATECHECKLAST = *date;
  } catch (const VixError&) {
    // the previous value stays
  }
}

void cls_StarterSettings::STORE() {
  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, kValue, starterStamp(UPDATECHECKLAST));
}

}  // namespace vix::starter
