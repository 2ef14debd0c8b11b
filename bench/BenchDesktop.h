// The desktop picture (bench/BenchPicture.h) shown over the whole X screen as a frameless
// window that the window manager leaves alone, for the capture benchmarks to copy.
#pragma once

#include <QLabel>
#include <QPixmap>

#include <chrono>

#include "bench/BenchPicture.h"
#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Display.h"

namespace bench {

// Shows the picture and waits until the window is up; null when the X screen is smaller than
// the picture. The window lives until the process ends.
inline QLabel* showDesktopPicture() {
  const auto size = vix::x11::screenSize();
  if (!size || size->width < kDesktopWidth || size->height < kDesktopHeight) return nullptr;
  vix::forms::ensureApplication();
  auto* label = new QLabel;
  label->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  label->setPixmap(QPixmap::fromImage(desktopPicture()));
  label->setGeometry(0, 0, kDesktopWidth, kDesktopHeight);
  label->show();
  vix::waitFor(std::chrono::seconds(5), [label] { return label->isVisible() && label->internalWinId(); });
  vix::waitFor(std::chrono::milliseconds(300));
  return label;
}

}  // namespace bench
