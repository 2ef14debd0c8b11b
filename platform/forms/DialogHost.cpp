/*
 * Chooses the host that shows modal forms. A host installed by a scope wins; otherwise one host is
 * made from the environment on first use. The modal host loads and places the form, runs its own
 * loop, and logs the window when a log is named.
 */
#include "platform/forms/DialogHost.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/forms/DialogLog.h"
#include "platform/forms/Form.h"
#include "platform/forms/ScriptedDialogHost.h"

namespace vix::forms {

namespace {

DialogHost*& installedHost() {
  static DialogHost* host = nullptr;
  return host;
}

QString environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? QString::fromLocal8Bit(value) : QString();
}

DialogHost& environmentHost() {
  // It is made on the first call without a scope and kept for the process, so the environment is
  // read only then.
  static std::unique_ptr<DialogHost> host = makeEnvironmentDialogHost();
  return *host;
}

}  // namespace

std::unique_ptr<DialogHost> makeEnvironmentDialogHost() {
  const QString script = environment("VIX_DIALOG_SCRIPT");
  if (script.isEmpty()) return std::make_unique<ModalDialogHost>();
  auto scripted = std::make_unique<ScriptedDialogHost>();
  // A script that cannot be read answers nothing: every window is logged and closed.
  if (!scripted->loadScript(script))
    std::fprintf(stderr, "VIX_DIALOG_SCRIPT: cannot read %s\n", script.toLocal8Bit().constData());
  scripted->setLogFile(environment("VIX_DIALOG_LOG"));
  return scripted;
}

DialogHost& currentDialogHost() {
  if (DialogHost* host = installedHost()) return *host;
  return environmentHost();
}

// Each scope restores the host it replaced, so nested scopes must end in the reverse order of
// their start.
DialogHostScope::DialogHostScope(DialogHost& host) : previous_(installedHost()) {
  installedHost() = &host;
}

DialogHostScope::~DialogHostScope() {
  installedHost() = previous_;
}

void ModalDialogHost::run(Form& form) {
  form.load();
  form.placeForShowing();
  DialogLogEntry entry = describeWindow(form);
  const QString log = environment("VIX_DIALOG_LOG");
  // Without VIX_DIALOG_LOG there is no file, and the pending line writes nothing.
  std::unique_ptr<DialogLogFile> file = log.isEmpty() ? nullptr : std::make_unique<DialogLogFile>(log);
  // If the process ends inside exec(), the pending line has already written this window.
  // Afterwards the host appends it only when that did not happen, so the window is logged once.
  PendingWindowLine pending(entry, file.get());
  form.exec();
  if (file && !pending.written()) file->append(entry);
}

}  // namespace vix::forms
