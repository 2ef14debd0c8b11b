// The folder list: the open folder with its ancestors (open folder icons, indented by depth)
// and its subfolders, over the Qt-free winpath::FolderListModel. A click or the arrow keys
// select a line, a double click opens it; opening a folder, by the user or the program,
// raises changed(). Key presses are raised with their character code (the runtime's
// KeyPress) before the list acts on them; Enter is left to the form's default button.
//
// Use: auto* d = new FolderListBox(parent); connect(d, &FolderListBox::changed, ...);
// d->setPath(u"Z:\\home") (error 76 for a folder that cannot be read); d->listing().
#pragma once

#include <QListWidget>

#include "platform/forms/ScriptControl.h"
#include "platform/winpath/FolderListModel.h"

namespace vix::forms {

class FolderListBox : public QListWidget, public ScriptControl {
  Q_OBJECT

 public:
  explicit FolderListBox(QWidget* parent = nullptr);

  winpath::FolderListModel& listing() { return model_; }
  QString path() const;
  void setPath(const QString& path);

  // Opens the line with that folder name (or path), as a double click would.
  bool scriptSelect(const QString& item) override;

 Q_SIGNALS:
  void changed();
  void keyPressed(int keyAscii);
  void gotFocus();
  void lostFocus();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void showModel();

  winpath::FolderListModel model_;
  bool showing_ = false;
};

}  // namespace vix::forms
