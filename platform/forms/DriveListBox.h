// The drive list: a drop-down of the drive map's drives ("d: [stick]"), over the Qt-free
// winpath::DriveListModel. A change of the drive, by the user or the program, raises
// changed() once the model has it, after every other listener of the model.
//
// Use: auto* d = new DriveListBox(parent); connect(d, &DriveListBox::changed, ...);
// d->setDrive(u"D:") (error 68 for a drive that is not in the list); d->listing() for the rest.
#pragma once

#include <QComboBox>

#include "platform/forms/ScriptControl.h"
#include "platform/winpath/DriveListModel.h"

namespace vix::forms {

class DriveListBox : public QComboBox, public ScriptControl {
  Q_OBJECT

 public:
  explicit DriveListBox(QWidget* parent = nullptr);

  winpath::DriveListModel& listing() { return model_; }
  // The chosen entry as the runtime's Drive property reads ("d: [stick]").
  QString drive() const;
  void setDrive(const QString& drive);

  // An entry's caption, or the drive alone ("D:").
  bool scriptSelect(const QString& item) override;

 Q_SIGNALS:
  void changed();

 private:
  void showModel();

  winpath::DriveListModel model_;
};

}  // namespace vix::forms
