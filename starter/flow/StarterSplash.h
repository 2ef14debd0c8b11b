// The splash window as the starter's status members see it: three lines of text in a window
// that, once loaded, stays visible until the process ends.
#pragma once

#include "platform/runtime/Text.h"

namespace vix::starter {

class StarterSplash {
 public:
  enum class Line { app, action, file };

  virtual ~StarterSplash() = default;
  // Loads the window when it is not loaded yet, which shows it without waiting.
  virtual void showWindow() = 0;
  // A line's text; referring to a line loads the window.
  virtual Text line(Line pLine) = 0;
  virtual void setLine(Line pLine, const Text& pText) = 0;
};

}  // namespace vix::starter
