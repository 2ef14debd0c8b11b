// What the folder dialog's logic asks of its window: the chosen-folder line and its font,
// the dialog set's input, message and error boxes, and closing.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix {

class DialogPathView {
 public:
  virtual ~DialogPathView() = default;

  // Widths in pixels: the chosen-folder line, and a text in the form's font.
  virtual int32_t currentWidth() = 0;
  virtual int32_t textWidth(const Text& pText) = 0;
  virtual void setCurrentText(const Text& pText) = 0;

  // The dialog set's INPBOX, MESSAGE and ERRMSG, without a help page.
  virtual Text askText(const Text& pText, const Text& pTitle, const Text& pDefText, const Text& pIcon) = 0;
  virtual void showMessage(const Text& pText, int32_t pButton, const Text& pTitle, const Text& pIcon) = 0;
  virtual void showError(const Text& pText, const Text& pTitle) = 0;
  virtual void closeWindow() = 0;
};

}  // namespace vix
