/*
 * instance() makes one static toolbox on its first call; SCREENSHOT returns no image and SAVE
 * returns false for any input.
 */
#include "screenserver/cTools.h"

#include "screenserver/cls_ServerShotScreen.h"

namespace vix {

cTools& cTools::instance() {
  static cTools tools;
  return tools;
}

cTools::cTools(std::unique_ptr<tmp_ServerShotScreen> pScreen) : screen_(std::move(pScreen)) {}
cTools::~cTools() = default;

std::optional<QImage> cTools::SCREENSHOT(bool) {
  return std::nullopt;
}

bool cTools::SAVE(const QImage&, const Text&) {
  return false;
}

}  // namespace vix
