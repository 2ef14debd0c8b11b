/*
 * Adds password masking, scripted typing and focus signals to QLineEdit. scriptType refuses a
 * hidden, disabled or read-only box. Focus changes are passed on as gotFocus and lostFocus only
 * after QLineEdit has handled them.
 */
#include "platform/forms/TextBox.h"

#include <QFocusEvent>

namespace vix::forms {

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

void TextBox::setMasked(bool on) {
  setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
  // The style's own mask character is a bullet; the suite's password boxes show "*".
  setStyleSheet(on ? QStringLiteral("QLineEdit { lineedit-password-character: 42; }") : QString());
}

bool TextBox::scriptType(const QString& text) {
  if (!isVisible() || !isEnabled() || isReadOnly()) return false;
  setFocus(Qt::OtherFocusReason);
  setText(text);
  Q_EMIT textEdited(text);
  return true;
}

void TextBox::focusInEvent(QFocusEvent* event) {
  // QLineEdit selects all of its text on Tab and Backtab focus; the cursor saved here is put back
  // after that selection is undone.
  const int cursor = cursorPosition();
  QLineEdit::focusInEvent(event);
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
    deselect();
    setCursorPosition(cursor);
  }
  Q_EMIT gotFocus();
}

void TextBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Q_EMIT lostFocus();
}

}  // namespace vix::forms
