// The settings object of the start center: the suite root and the theme colours.
//
// prepare reads the suite root from the same sources, in the same order, as the starter's
// search for its base folder: the environment variables "KEL_MORVANE" and "MORVANE", then the
// registry values "Software\Quillmark\Morvane\Config\BasePath" and
// "Software\Morvane\Config\BasePath" of the machine and "Software\Morvane\Config\BasePath" of
// the current user. The first that is not empty wins, ending in "\" (a native value such as
// "/srv/vix" is taken as Windows path text); when none is set the root is empty. Unlike the
// starter it never falls back to the folder above the current one and asks nothing.
//
// Theme colours are whole numbers as the suite writes colours (red in the lowest byte):
// 1 the dark grey of text, 2 the suite's blue (0, 106, 181), 3 the red of warnings, 4 the light
// grey of panels; any other number gives black (0).
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::startcenter {

class SuiteSettings {
 public:
  void prepare();
  bool suitePathSet() const { return !root_.empty(); }
  // The suite root ending in "\", "" while none is set.
  Text suitePath() const { return root_; }
  int32_t themeColor(int32_t pNumber) const;

  // The colour of red, green and blue as a whole number.
  static constexpr int32_t rgb(int pRed, int pGreen, int pBlue) {
    return pRed | (pGreen << 8) | (pBlue << 16);
  }

 private:
  Text root_;
};

}  // namespace vix::startcenter
