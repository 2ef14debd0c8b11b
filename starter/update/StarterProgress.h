// The progress dialog of the update check's selection and installation: opened with a text
// and a title (no icon, an abort button), moved by the caller, asked whether the user aborted.
// The program uses the dialog set's progress window; tests count and abort where they choose.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::starter {

class StarterProgress {
 public:
  virtual ~StarterProgress() = default;
  // Opens the window (a window still open is closed first) with the range 0 to pMax.
  virtual void openWindow(const Text& pText, const Text& pTitle, int32_t pMax) = 0;
  virtual void setValue(int32_t pValue) = 0;
  virtual bool isAborted() = 0;
  // Closes the window; nothing when none is open.
  virtual void closeWindow() = 0;
};

}  // namespace vix::starter
