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

// The line of a window while it is shown. A process may end inside the window (a button whose
// action ends it, a message box whose answer does): writePendingWindowLines() writes the line
// of every window still open first, as it stands, with the action being taken. The host then
// writes nothing more for it. Lines nest with the windows; the innermost is written first.
class PendingWindowLine {
 public:
  PendingWindowLine(const DialogLogEntry& entry, DialogLogFile* file);
  ~PendingWindowLine();
  PendingWindowLine(const PendingWindowLine&) = delete;
  PendingWindowLine& operator=(const PendingWindowLine&) = delete;

  // The action under way, written with the line should the process end inside it.
  void setCurrentAction(const QString& text) { current_ = text; }
  void write();
  bool written() const { return written_; }

 private:
  friend void writePendingWindowLines();
  const DialogLogEntry& entry_;
  DialogLogFile* file_;
  QString current_;
  bool written_ = false;
  PendingWindowLine* outer_;
};

// Writes the line of every window still shown, each once. Called by whatever ends the process
// without returning (_exit); a process ending through exit() does it by itself.
void writePendingWindowLines();

}  // namespace vix::forms
