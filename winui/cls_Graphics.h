// The graphics container that a user creates for itself (there is no global root); its
// colour part is made on first use.
#pragma once

#include <memory>

#include "winui/cls_GraphicsColor.h"

namespace vix {

class cls_Graphics {
 public:
  cls_GraphicsColor& Color();

 private:
  std::unique_ptr<cls_GraphicsColor> color_;
};

}  // namespace vix
