// What the starter's start-up shows and how it ends the process: the system message box and
// the dialogs, behind one interface, so that start-up runs without windows in tests.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix {

class tmp_StarterWindows {
 public:
  virtual ~tmp_StarterWindows() = default;
  // The system message box with an OK button, with the error icon or with none.
  virtual void SYSTEMMESSAGE(const Text& pText, bool pErrorIcon) = 0;
  // The message dialog: its button code (6 yes, 7 no, 0 closed).
  virtual int32_t MESSAGE(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) = 0;
  // The folder dialog: a folder ending in a backslash, empty when cancelled.
  virtual Text FOLDER(const Text& pTitle) = 0;
  // The error dialog.
  virtual void ERRMSG(const Text& pText) = 0;
  // The text dialog with a long text under a title; returns when it is closed.
  virtual void TEXT(const Text& pText, const Text& pTitle) = 0;
  // Ends the process; never returns.
  [[noreturn]] virtual void ENDPROCESS() = 0;
};

}  // namespace vix
