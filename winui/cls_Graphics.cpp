/*
 * Creates the colour part on first use and keeps it afterwards.
 */
#include "winui/cls_Graphics.h"

namespace vix {

cls_GraphicsColor& cls_Graphics::Color() {
  if (!color_) color_ = std::make_unique<cls_GraphicsColor>();
  return *color_;
}

}  // namespace vix
