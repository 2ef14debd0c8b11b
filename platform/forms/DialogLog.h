// The dialog log: one line per window shown, with the form's name, its caption, the texts of
// its labels joined by " | " and the actions taken, separated by tabs.
//
// Use: DialogLogEntry e = describeWindow(form); e.actions << "click but_OK";
// DialogLogFile(path).append(e). Line breaks and tabs inside texts are written as "\n" and
// blanks, so every window stays one line.
#pragma once

#include <QString>
#include <QStringList>

namespace vix::forms {

class Form;

struct DialogLogEntry {
  QString form;
  QString caption;
  QStringList labels;
  QStringList actions;
  QString line() const;  // without the line end
};

DialogLogEntry describeWindow(const Form& form);

class DialogLogFile {
 public:
  explicit DialogLogFile(QString path) : path_(std::move(path)) {}
  // Appends one line in one write, so several programs may share the file; false when the
  // file cannot be written (reported on standard error once).
  bool append(const DialogLogEntry& entry);

 private:
  QString path_;
  bool warned_ = false;
};

}  // namespace vix::forms
