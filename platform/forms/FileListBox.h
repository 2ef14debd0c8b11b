// The file list: the files of one folder that match its pattern, over the Qt-free
// winpath::FileListModel. Choosing a line (click or arrow keys) raises clicked(), a double
// click doubleClicked(). The names are shown from the model's own list, so a folder of many
// thousand files is filled at once.
//
// Use: auto* f = new FileListBox(parent); f->setPath(u"Z:\\home"); f->setPattern(u"*.txt;*.doc");
// f->fileName() is the chosen name ("" for none).
#pragma once

#include <QListView>

#include "platform/forms/ScriptControl.h"
#include "platform/winpath/FileListModel.h"

namespace vix::forms {

class FileListBox : public QListView, public ScriptControl {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent = nullptr);
  ~FileListBox() override;

  winpath::FileListModel& listing() { return model_; }
  QString path() const;
  void setPath(const QString& path);
  QString pattern() const;
  void setPattern(const QString& pattern);
  QString fileName() const;
  int listCount() const;
  int listIndex() const;
  void setListIndex(int index);

  // Chooses the line with that name (exact, else without regard to case) and raises clicked().
  bool scriptSelect(const QString& item) override;

 Q_SIGNALS:
  void clicked();
  void doubleClicked();

 private:
  class Names;

  winpath::FileListModel model_;
  Names* names_;
  bool showing_ = false;
};

}  // namespace vix::forms
