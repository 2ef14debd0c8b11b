#include "platform/forms/Windowless.h"

#include <QWidget>

namespace vix::forms {

namespace {

constexpr const char* kWindowless = "vixWindowless";

}  // namespace

bool isWindowless(const QWidget& control) {
  return control.property(kWindowless).toBool();
}

void makeWindowless(QWidget& control) {
  control.setProperty(kWindowless, true);
  QWidget* container = control.parentWidget();
  if (!container || control.isWindow()) return;
  // The children are listed from the bottom of the stack up.
  for (QObject* child : container->children()) {
    auto* sibling = qobject_cast<QWidget*>(child);
    if (!sibling || sibling == &control || sibling->isWindow() || isWindowless(*sibling)) continue;
    control.stackUnder(sibling);
    return;
  }
}

}  // namespace vix::forms
