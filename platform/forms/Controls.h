// Naming of controls: a control is found by the name its form declares, an element of a
// control array by the array's name and its index in parentheses ("but_Sel(1)").
//
// Use: forms::nameControl(button, "but_Sel", 1); form.control("but_sel(1)") finds it
// without regard to case.
#pragma once

#include <QString>

class QWidget;

namespace vix::forms {

void nameControl(QWidget& control, const QString& name);
void nameControl(QWidget& control, const QString& arrayName, int index);
// The child of root with that name (case-insensitive), or null.
QWidget* findControl(const QWidget& root, const QString& name);

}  // namespace vix::forms

class QColor;

namespace vix::forms {

// Back and fore colour of any control or form, as the runtime's BackColor and ForeColor.
void setBackColor(QWidget& control, const QColor& color);
void setForeColor(QWidget& control, const QColor& color);

}  // namespace vix::forms
