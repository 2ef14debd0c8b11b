/*
 * Names controls so forms can find them again, looks them up case-insensitively among all
 * descendants, and sets their colours through the palette.
 */
#include "platform/forms/Controls.h"

#include <QWidget>

namespace vix::forms {

void nameControl(QWidget& control, const QString& name) {
  control.setObjectName(name);
}

// For example, array "but_Sel" with index 1 gives "but_Sel(1)".
void nameControl(QWidget& control, const QString& arrayName, int index) {
  control.setObjectName(arrayName + '(' + QString::number(index) + ')');
}

QWidget* findControl(const QWidget& root, const QString& name) {
  // Blanks are dropped first, so "but_Sel (1)" finds "but_Sel(1)". The first match in
  // findChildren's order wins.
  const QString wanted = QString(name).remove(' ');
  for (QWidget* child : root.findChildren<QWidget*>()) {
    if (child->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return child;
  }
  return nullptr;
}

}  // namespace vix::forms

#include <QColor>
#include <QPalette>

namespace vix::forms {

void setBackColor(QWidget& control, const QColor& color) {
  QPalette palette = control.palette();
  palette.setColor(QPalette::Window, color);
  control.setPalette(palette);
  // Without this the Window colour of the palette would not be painted behind the control.
  control.setAutoFillBackground(true);
}

void setForeColor(QWidget& control, const QColor& color) {
  QPalette palette = control.palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  control.setPalette(palette);
}

}  // namespace vix::forms
