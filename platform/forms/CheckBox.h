// A check box with the runtime's value: 0 unchecked, 1 checked, 2 greyed; clicked() is
// raised whenever the value changes, also when the program sets it.
//
// Use: auto* c = new CheckBox(u"&Immer", parent); c->setValue(1).
#pragma once

#include <QCheckBox>

#include "platform/forms/ScriptControl.h"

namespace vix::forms {

class CheckBox : public QCheckBox, public ScriptControl {
  Q_OBJECT

 public:
  explicit CheckBox(const QString& caption = {}, QWidget* parent = nullptr);

  int value() const;
  void setValue(int value);  // error 380 outside 0..2

  bool scriptClick() override;

 Q_SIGNALS:
  void valueClicked();
};

}  // namespace vix::forms
