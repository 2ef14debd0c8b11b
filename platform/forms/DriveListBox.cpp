/*
 * A drop-down mirroring a drive list model. Its rows are filled from the model's entries when the
 * box is built. The user's choice goes to the model, and each change notice of the model moves the
 * shown row to the model's index and raises changed().
 */
#include "platform/forms/DriveListBox.h"

#include <QSignalBlocker>

#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"

namespace vix::forms {

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
  const QPixmap icon = themeIcon(QStringLiteral("drive-harddisk"), 16);
  for (const winpath::DriveEntry& entry : model_.entries()) addItem(icon, toQString(entry.caption()));
  showModel();
  model_.onChange([this] {
    showModel();
    Q_EMIT changed();
  });
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    try {
      model_.setIndex(index);
    } catch (const VixError&) {
      // When the model refuses the chosen row, the shown row goes back to the model's current
      // index.
      showModel();
    }
  });
}

QString DriveListBox::drive() const {
  return toQString(model_.drive());
}

void DriveListBox::setDrive(const QString& drive) {
  model_.setDrive(toText(drive));
}

bool DriveListBox::scriptSelect(const QString& item) {
  if (!isEnabled()) return false;
  try {
    setDrive(item);
    return true;
  } catch (const VixError&) {
    return false;
  }
}

void DriveListBox::showModel() {
  // Signals are blocked so that following the model does not fire the combo's own change signals.
  const QSignalBlocker quiet(this);
  setCurrentIndex(model_.currentIndex());
}

}  // namespace vix::forms
