// What the file dialog's logic asks of its window: the name box, the type box, the error
// box of the dialog set and closing. The real window and the tests' stand-in implement it.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"

namespace vix {

class DialogFileView {
 public:
  virtual ~DialogFileView() = default;

  virtual Text nameText() = 0;
  virtual void setNameText(const Text& pText) = 0;
  virtual bool nameHasFocus() = 0;
  // The name box takes the focus with its whole text selected.
  virtual void focusName() = 0;

  virtual void setFilterItems(const std::vector<Text>& pItems) = 0;
  // Shows the selected type (-1: none) without running the type's click.
  virtual void setFilterIndex(int32_t pIndex) = 0;

  // The dialog set's error box (no help page).
  virtual void showError(const Text& pText, const Text& pTitle) = 0;
  virtual void closeWindow() = 0;
};

}  // namespace vix
