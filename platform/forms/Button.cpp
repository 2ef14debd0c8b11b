/*
 * Command buttons that are auto-default, so a focused button answers Enter; a script clicks one
 * only while it is visible and enabled.
 */
#include "platform/forms/Button.h"

namespace vix::forms {

Button::Button(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(true);
}

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(true);
}

bool Button::scriptClick() {
  if (!isVisible() || !isEnabled()) return false;
  click();
  return true;
}

}  // namespace vix::forms
