// A one-line text box, optionally masked: every character shown as "*" (a password box),
// with focus events as the runtime raises them.
//
// Use: auto* t = new TextBox(parent); t->setMasked(true); connect(t, &TextBox::gotFocus,
// ...); t->selectAll(). Moving the focus in with Tab does not select the text by itself.
#pragma once

#include <QLineEdit>

#include "platform/forms/ScriptControl.h"

namespace vix::forms {

class TextBox : public QLineEdit, public ScriptControl {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  void setMasked(bool on);
  bool isMasked() const { return echoMode() == QLineEdit::Password; }

  bool scriptType(const QString& text) override;
  bool scriptSecret() const override { return isMasked(); }

 Q_SIGNALS:
  void gotFocus();
  void lostFocus();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace vix::forms
