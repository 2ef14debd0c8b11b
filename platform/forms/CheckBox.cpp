/*
 * Check boxes with the runtime's three values (0, 1, 2) that raise valueClicked on every change of
 * state, whether the user or the program made it.
 */
#include "platform/forms/CheckBox.h"

#include "platform/runtime/Error.h"

namespace vix::forms {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  connect(this, &QCheckBox::stateChanged, this, [this] { Q_EMIT valueClicked(); });
}

int CheckBox::value() const {
  switch (checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

void CheckBox::setValue(int value) {
  // A value outside 0..2 raises before anything changes. Value 2 makes the box tristate before
  // greying it, while 0 and 1 leave tristate as it was.
  if (value < 0 || value > 2) vix::raise(err::kInvalidPropertyValue);
  if (value == 2) setTristate(true);
  setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

bool CheckBox::scriptClick() {
  if (!isVisible() || !isEnabled()) return false;
  click();
  return true;
}

}  // namespace vix::forms
