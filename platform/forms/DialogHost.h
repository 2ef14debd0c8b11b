// The dialog host: every modal window of the suite is shown through it, so that tests and
// scripted runs can answer windows instead of a person.
//
// Use: a form calls currentDialogHost().run(*this) from Form::showModal(). Programs use the
// modal host (Qt's modal loop) without doing anything; tests install a ScriptedDialogHost
// with DialogHostScope; with VIX_DIALOG_SCRIPT set, a scripted host reads its answers from
// that file (see ScriptedDialogHost.h), and VIX_DIALOG_LOG logs every window shown.
#pragma once

#include <memory>

namespace vix::forms {

class Form;

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Shows the loaded form modally; returns once the window has closed.
  virtual void run(Form& form) = 0;
};

// The host in use: the innermost DialogHostScope's, else the environment's scripted host when
// VIX_DIALOG_SCRIPT is set, else the modal host.
DialogHost& currentDialogHost();

// The host the environment asks for: a ScriptedDialogHost reading VIX_DIALOG_SCRIPT and
// logging to VIX_DIALOG_LOG when the script is named, else a ModalDialogHost.
std::unique_ptr<DialogHost> makeEnvironmentDialogHost();

// Puts a host in charge for the life of the scope; scopes nest.
class DialogHostScope {
 public:
  explicit DialogHostScope(DialogHost& host);
  ~DialogHostScope();
  DialogHostScope(const DialogHostScope&) = delete;
  DialogHostScope& operator=(const DialogHostScope&) = delete;

 private:
  DialogHost* previous_;
};

// Production: the window runs its own modal event loop until it closes. When VIX_DIALOG_LOG
// is set, each window it showed is logged.
class ModalDialogHost : public DialogHost {
 public:
  void run(Form& form) override;
};

}  // namespace vix::forms
