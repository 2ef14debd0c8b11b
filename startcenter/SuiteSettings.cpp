/*
 * Finds the suite root and maps theme numbers to colours. prepare tries a fixed list of
 * environment variables and registry values in order and takes the first that is not empty. It
 * normalises that value with pathNorm and stores it in root_, which suitePath and suitePathSet
 * then read.
 */
#include "startcenter/SuiteSettings.h"

#include <cstdlib>

#include "corelib/cls_Registry.h"
#include "platform/winpath/WinPath.h"
#include "suite/core/CoreRegistry.h"
#include "suite/core/CoreString.h"

namespace vix::startcenter {

namespace {

Text environment(const char* pName) {
  const char* value = std::getenv(pName);
  // An unset variable yields empty text, so prepare moves on to the next source.
  return value ? winpath::acceptPath(fromUtf8(value)) : Text();
}

Text registryValue(int32_t pHive, const Text& pKey) {
  return winpath::acceptPath(core().registry().readString(pHive, pKey, u"", 1000));
}

}  // namespace

void SuiteSettings::prepare() {
  const auto sources = {
      +[] { return environment("KEL_MORVANE"); },
      +[] { return environment("MORVANE"); },
      +[] { return registryValue(HKEY_LOCAL_MACHINE, u"Software\\Quillmark\\Morvane\\Config\\BasePath"); },
      +[] { return registryValue(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Config\\BasePath"); },
      +[] { return registryValue(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\BasePath"); },
  };
  // Clearing first means a repeated prepare with no source set leaves the root empty instead of
  // keeping an earlier one.
  root_.clear();
  for (auto source : sources) {
    // Order decides: a set "KEL_MORVANE" hides every later source, even when its value differs
    // from theirs.
    if (const Text value = source(); !value.empty()) {
      root_ = core().text().pathNorm(value);
      return;
    }
  }
}

int32_t SuiteSettings::themeColor(int32_t pNumber) const {
  switch (pNumber) {
    case 1:
      return rgb(64, 64, 64);
    case 2:
      return rgb(0, 106, 181);
    case 3:
      return rgb(200, 30, 30);
    case 4:
      return rgb(240, 240, 240);
    default:
      return 0;
  }
}

}  // namespace vix::startcenter
