// The one offscreen Qt application of the forms tests, made on first use.
#pragma once

#include <QApplication>
#include <QKeyEvent>

#include "platform/forms/Application.h"

namespace vix::testing {

inline void useGuiApp() {
  vix::forms::startOffscreen();
}

// Presses and releases one key on a widget, for keys QtTest has no text for (Enter, Escape).
inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

}  // namespace vix::testing

using vix::testing::pressKey;
using vix::testing::useGuiApp;
