// The system message box: the platform's own question and error box (not the class
// library's dialogs), with the system's button sets, icons, German captions and result codes.
// It is a form named "system" whose buttons are named by their captions, so scripts answer
// it with `system click Ja`.
//
// Use: int r = systemMessageBox(u"Kopieren fehlgeschlagen.", u"Fehler",
// SystemButtons::AbortRetryIgnore, SystemIcon::Critical); r is 3 abort, 4 retry, 5 ignore;
// 0 when the window was closed without a button.
#pragma once

#include <QString>

class QWidget;

namespace vix::forms {

enum class SystemButtons {
  Ok = 0,
  OkCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5
};
enum class SystemIcon { None, Critical, Question, Exclamation, Information };

// The system's result codes.
namespace systemResult {
inline constexpr int kNone = 0;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
}  // namespace systemResult

// Shows the box modally through the dialog host. Escape and the close key answer only where
// the system lets them: with a cancel button (cancel) and with OK alone (OK).
int systemMessageBox(const QString& text, const QString& caption, SystemButtons buttons, SystemIcon icon,
                     QWidget* owner = nullptr);

}  // namespace vix::forms
