// The scripted dialog host: answers each modal window from a queue of answers instead of a
// person. Tests use it in-process; whole programs get one from VIX_DIALOG_SCRIPT.
//
// A script line is `FORM ACTION [; ACTION ...]`: FORM is the form's name (`frm_DialogInput`,
// `system` for the system message box) or `*`; an ACTION is `click CONTROL`, `type CONTROL
// TEXT` or `select CONTROL ITEM-TEXT`, controls named as their form names them, array elements
// as `but_Sel(1)`, the system message box's buttons by caption (`click Ja`). Names compare
// without regard to case; TEXT runs to the next ";" and replaces the box's text.
//
// A window is shown (offscreen in tests), gets its first paint, then the next answer runs when
// its FORM matches; a window that does not match, or comes when no answer is left, is closed
// without a button and the answer stays for the next window. A window still open after its
// actions is closed too. Every window is logged (log(), and the log file when one is set);
// text typed into a masked box is never logged.
//
// Use in tests: ScriptedDialogHost host; host.add("frm_DialogMessage click but_Sel(1)");
// DialogHostScope scope(host); ... then check host.log(). An answer may also be a function
// that gets the shown form (to drive it with QtTest input).
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/DialogHost.h"
#include "platform/forms/DialogLog.h"

namespace vix::forms {

struct ScriptAction {
  enum class Kind { Click, Type, Select };
  Kind kind = Kind::Click;
  QString control;
  QString argument;
};

struct ScriptAnswer {
  QString form;  // "*" answers any window
  std::vector<ScriptAction> actions;
  std::function<void(Form&)> handler;  // instead of actions
  QString error;                       // a line that could not be read: the window is closed
};

// Reads one script line; a line it cannot read gives an answer whose error says why.
ScriptAnswer parseScriptLine(const QString& line);

class ScriptedDialogHost : public DialogHost {
 public:
  ScriptedDialogHost() = default;

  void add(const QString& scriptLine);
  void add(const QString& form, std::function<void(Form&)> handler);
  // Every line that is neither empty nor begins with "#".
  void addScript(const QString& scriptText);
  // The script file as UTF-8; false (and nothing added) when it cannot be read.
  bool loadScript(const QString& path);
  void setLogFile(const QString& path);

  const std::vector<DialogLogEntry>& log() const { return log_; }
  int pending() const { return static_cast<int>(answers_.size()); }

  void run(Form& form) override;

 private:
  bool perform(Form& form, const ScriptAction& action, QStringList& done, PendingWindowLine& pending);

  std::deque<ScriptAnswer> answers_;
  std::vector<DialogLogEntry> log_;
  std::unique_ptr<DialogLogFile> logFile_;
};

}  // namespace vix::forms
