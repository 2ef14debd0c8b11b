/*
 * Parses script lines into answers and plays them against each modal form the host runs. run()
 * shows the form, waits for its first paint and takes the front answer only when its form name
 * matches. It then records the answer's parse error, calls its handler, or performs its actions in
 * order until one fails or the window closes. Each action goes to the control's ScriptControl
 * interface when it has one, else to the plain Qt widget it is. A window still open afterwards is
 * unloaded, and its entry goes to log() and, unless already written, to the log file.
 */
#include "platform/forms/ScriptedDialogHost.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <chrono>

#include "platform/forms/Form.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/ScriptControl.h"
#include "platform/runtime/Pump.h"

namespace vix::forms {

namespace {

constexpr auto kFirstPaintWait = std::chrono::milliseconds(2000);

// The text is both the log entry and the pending action; with secret set, typed text is replaced
// by "(masked)".
QString actionText(const ScriptAction& action, bool secret) {
  switch (action.kind) {
    case ScriptAction::Kind::Click:
      return QStringLiteral("click ") + action.control;
    case ScriptAction::Kind::Type:
      return QStringLiteral("type ") + action.control + ' ' +
             (secret ? QStringLiteral("(masked)") : action.argument);
    case ScriptAction::Kind::Select:
      return QStringLiteral("select ") + action.control + ' ' + action.argument;
  }
  return {};
}

bool matches(const QString& pattern, const QString& form) {
  // Only a lone "*" is a wildcard; any other pattern must equal the whole form name, ignoring
  // case.
  return pattern == QLatin1String("*") || pattern.compare(form, Qt::CaseInsensitive) == 0;
}

// Plain Qt controls, for forms that use them directly.
bool performOnQt(QWidget* control, const ScriptAction& action) {
  switch (action.kind) {
    case ScriptAction::Kind::Click:
      if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A hidden or disabled button fails the action, which perform logs as "error: cannot click
        // ...".
        if (!button->isVisible() || !button->isEnabled()) return false;
        button->click();
        return true;
      }
      return false;
    case ScriptAction::Kind::Type:
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly()) return false;
        edit->setText(action.argument);
        return true;
      }
      return false;
    case ScriptAction::Kind::Select: {
      QStringList items;
      if (auto* combo = qobject_cast<QComboBox*>(control)) {
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // A negative index means no item matched; the action then fails, as it does on a disabled
        // box.
        const int index = findListItem(items, action.argument);
        if (index < 0 || !combo->isEnabled()) return false;
        combo->setCurrentIndex(index);
        return true;
      }
      if (auto* list = qobject_cast<QListWidget*>(control)) {
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        const int index = findListItem(items, action.argument);
        if (index < 0 || !list->isEnabled()) return false;
        list->setCurrentRow(index);
        return true;
      }
      return false;
    }
  }
  return false;
}

}  // namespace

ScriptAnswer parseScriptLine(const QString& line) {
  ScriptAnswer answer;
  const QString trimmed = line.trimmed();
  // The first blank separates the form name from the actions; a line with only a form name gives
  // an answer with no actions, so run just closes that window.
  const qsizetype blank = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
  answer.form = blank < 0 ? trimmed : trimmed.left(blank);
  const QString rest = blank < 0 ? QString() : trimmed.mid(blank + 1);
  // Actions end at ";", so a typed TEXT can never hold one.
  for (const QString& part : rest.split(';')) {
    const QString text = part.trimmed();
    if (text.isEmpty()) continue;
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")));
    ScriptAction action;
    const QString verb = words[0].toLower();
    if (verb == QLatin1String("click")) {
      action.kind = ScriptAction::Kind::Click;
    } else if (verb == QLatin1String("type")) {
      action.kind = ScriptAction::Kind::Type;
    } else if (verb == QLatin1String("select")) {
      action.kind = ScriptAction::Kind::Select;
    } else {
      // The first unreadable action spoils the whole line; run performs none of the actions parsed
      // before it once error is set.
      answer.error = QStringLiteral("unknown action \"%1\"").arg(words[0]);
      return answer;
    }
    if (words.size() < 2) {
      answer.error = QStringLiteral("\"%1\" names no control").arg(text);
      return answer;
    }
    action.control = words[1];
    // Joining with single blanks collapses runs of blanks, so "click Erneut  versuchen" names
    // "Erneut versuchen".
    if (action.kind == ScriptAction::Kind::Click && words.size() > 2) {
      // A caption of the system message box may hold blanks ("click Erneut versuchen").
      action.control = words.mid(1).join(' ');
    }
    if (action.kind != ScriptAction::Kind::Click) {
      // The text starts after the control name and one blank and keeps its inner blanks.
      const qsizetype at = text.indexOf(words[1], words[0].size()) + words[1].size();
      action.argument = text.mid(at + 1);
      if (action.kind == ScriptAction::Kind::Select && action.argument.isEmpty()) {
        answer.error = QStringLiteral("\"%1\" names no item").arg(text);
        return answer;
      }
    }
    answer.actions.push_back(action);
  }
  // Only an empty line leaves form empty; it has no actions, and earlier errors have already
  // returned.
  if (answer.form.isEmpty()) answer.error = QStringLiteral("empty line");
  return answer;
}

void ScriptedDialogHost::add(const QString& scriptLine) {
  answers_.push_back(parseScriptLine(scriptLine));
}

void ScriptedDialogHost::add(const QString& form, std::function<void(Form&)> handler) {
  ScriptAnswer answer;
  answer.form = form;
  answer.handler = std::move(handler);
  answers_.push_back(std::move(answer));
}

void ScriptedDialogHost::addScript(const QString& scriptText) {
  // Trimming also drops a trailing carriage return, so CRLF scripts read the same.
  for (const QString& raw : scriptText.split('\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    add(line);
  }
}

bool ScriptedDialogHost::loadScript(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  addScript(QString::fromUtf8(file.readAll()));
  return true;
}

void ScriptedDialogHost::setLogFile(const QString& path) {
  // An empty path turns writing to the log file off.
  logFile_ = path.isEmpty() ? nullptr : std::make_unique<DialogLogFile>(path);
}

bool ScriptedDialogHost::perform(Form& form, const ScriptAction& action, QStringList& done,
                                 PendingWindowLine& pending) {
  // The control may not exist; it is then reported as "error: no control ..." and nothing is
  // performed.
  QWidget* control = form.control(action.control);
  auto* scripted = dynamic_cast<ScriptControl*>(control);
  // Only a ScriptControl can declare itself masked; plain Qt line edits are always logged in full.
  const bool secret = scripted && scripted->scriptSecret();
  const QString text = actionText(action, secret);
  pending.setCurrentAction(text);  // the action may end the process
  bool ok = false;
  // The ScriptControl interface wins over the Qt type, so a control that derives from both takes
  // only its own script handling.
  if (control && scripted) {
    switch (action.kind) {
      case ScriptAction::Kind::Click:
        ok = scripted->scriptClick();
        break;
      case ScriptAction::Kind::Type:
        ok = scripted->scriptType(action.argument);
        break;
      case ScriptAction::Kind::Select:
        ok = scripted->scriptSelect(action.argument);
        break;
    }
  } else if (control) {
    ok = performOnQt(control, action);
  }
  // The pending action is cleared before logging so that it covers only the action itself.
  pending.setCurrentAction({});
  if (!control) {
    done << QStringLiteral("error: no control %1").arg(action.control);
  } else if (!ok) {
    done << QStringLiteral("error: cannot %1").arg(text);
  } else {
    done << text;
  }
  // Lets the action's effects, such as a close or a newly shown window, run before the next action
  // is tried.
  pumpEvents();
  return ok;
}

void ScriptedDialogHost::run(Form& form) {
  form.load();
  form.placeForShowing();
  form.show();
  // Polls every millisecond for at most two seconds; the script runs whether or not the paint has
  // come by then.
  waitFor(
      kFirstPaintWait, [&] { return form.hasPainted(); }, std::chrono::milliseconds(1));

  DialogLogEntry entry = describeWindow(form);
  // The pending line works on this entry and the log file; the file gets the entry at the end only
  // if the pending line has not already written it.
  PendingWindowLine pending(entry, logFile_.get());
  // Only the front answer is tried; when it does not match, it stays queued and this window is
  // simply closed.
  if (!answers_.empty() && matches(answers_.front().form, form.formName())) {
    // The answer leaves the queue before it runs, so if its actions lead to another run, that run
    // meets the next answer.
    ScriptAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    if (!answer.error.isEmpty()) {
      entry.actions << QStringLiteral("error: ") + answer.error;
    } else if (answer.handler) {
      pending.setCurrentAction(QStringLiteral("handled"));
      answer.handler(form);
      pending.setCurrentAction({});
      entry.actions << QStringLiteral("handled");
    } else {
      for (const ScriptAction& action : answer.actions) {
        // An action may have closed the window; the remaining actions are skipped then, as they
        // are after a failing action.
        if (!form.isVisible()) break;
        if (!perform(form, action, entry.actions, pending)) break;
      }
    }
  }
  if (form.isVisible()) {
    // Logged before unload, so the entry says "closed" even if the form refuses and has to be
    // hidden.
    entry.actions << QStringLiteral("closed");
    form.unload();
    // A form that refuses to close would hold the run: it is hidden all the same.
    if (form.isVisible()) form.hide();
  }
  pumpEvents();
  log_.push_back(entry);
  // The entry kept in log() and the one written to the file are the same, with every action and
  // the closing step.
  if (logFile_ && !pending.written()) logFile_->append(entry);
}

}  // namespace vix::forms
