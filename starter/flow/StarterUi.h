// The starter's window module as the program sees it. Everything the starter may show (the
// splash, the dialogs, the chooser, the pending-actions and missing-rights windows, the
// download window and the installer window) comes from one shared library that is loaded by
// name the first time a window is needed, so a start that shows none never loads the window
// system. The module exports two functions with C linkage, by the names below:
//   const char* vixStarterUiStamp()  the build stamp the module was made with
//   StarterUi* vixStarterUiOpen() the module's one object, made on the first call and kept
//                                     until the process ends
// The program asks for the stamp first and opens the module only when it is its own.
#pragma once

#include <exception>

#include "starter/flow/StarterSplash.h"
#include "starter/flow/StarterVariant.h"
#include "starter/flow/StarterWindows.h"

namespace vix::starter {

class StarterContext;

class StarterUi {
 public:
  virtual ~StarterUi() = default;
  // The windows and dialogs.
  virtual StarterWindows& starterWindows() = 0;
  // The one splash window; later calls give the same window whatever pTraits say.
  virtual StarterSplash& splashWindow(const StarterTraits& pTraits) = 0;
  // Shows the installer window for prStarter without waiting.
  virtual void showInstaller(StarterContext& prStarter) = 0;
  // Lets window events run while a window of the starter is visible; the exit code.
  virtual int waitForWindows() = 0;
  // Ends the process after an error that nothing trapped, as the runtime does: its line on
  // standard error, the system message box with its number and description, exit code 1.
  [[noreturn]] virtual void endUntrapped(std::exception_ptr pError) = 0;
};

using StarterUiStampFunction = const char* (*)();
using StarterUiOpenFunction = StarterUi* (*)();
inline constexpr const char* kStarterUiStampName = "vixStarterUiStamp";
inline constexpr const char* kStarterUiOpenName = "vixStarterUiOpen";

}  // namespace vix::starter
