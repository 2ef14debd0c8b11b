// A command button: a caption with an "&" access key (Alt and the letter clicks it), and the
// form's default (Enter) or cancel (Escape) role set through Form.
//
// Use: auto* b = new Button(u"&OK", parent); connect(b, &Button::clicked, ...);
// form->setDefaultButton(b).
#pragma once

#include <QPushButton>

#include "platform/forms/ScriptControl.h"

namespace vix::forms {

class Button : public QPushButton, public ScriptControl {
  Q_OBJECT

 public:
  explicit Button(QWidget* parent = nullptr);
  Button(const QString& caption, QWidget* parent);

  QString caption() const { return text(); }
  void setCaption(const QString& caption) { setText(caption); }

  bool scriptClick() override;
};

}  // namespace vix::forms
