#include "suite/core/CoreMonitor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/Error.h"
#include "platform/x11/Monitors.h"
#include "platform/x11/Windows.h"

namespace vix {

CoreMonitor::CoreMonitor(Text pName, int pX, int pY, int pWidth, int pHeight, bool pPrimary)
    : name_(std::move(pName)), x_(pX), y_(pY), width_(pWidth), height_(pHeight), primary_(pPrimary) {}

void CoreMonitor::unit(int32_t pUnit) {
  if (pUnit != kUnitTwips && pUnit != kUnitPixels) {
    raise(err::kInvalidPropertyValue, "MONITOR.UNIT", "Only twips (1) and pixels (3) are supported");
  }
  unit_ = pUnit;
}

double CoreMonitor::hScaleX(int pPixels) const {
  return unit_ == kUnitPixels ? pPixels : double(pPixels) * forms::twipsPerPixelX();
}

double CoreMonitor::hScaleY(int pPixels) const {
  return unit_ == kUnitPixels ? pPixels : double(pPixels) * forms::twipsPerPixelY();
}

namespace {

std::vector<MonitorRef> currentMonitors() {
  std::vector<MonitorRef> list;
  for (const x11::Monitor& m : x11::monitors()) {
    list.push_back(std::make_shared<CoreMonitor>(fromUtf8(m.name), m.x, m.y, m.width, m.height, m.primary));
  }
  if (list.empty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      list.push_back(std::make_shared<CoreMonitor>(toText(s->name()), g.x(), g.y(), g.width(), g.height(),
                                                   s == primary));
    }
  }
  return list;
}

int64_t overlap(const CoreMonitor& m, int x, int y, int w, int h) {
  const int64_t left = std::max(x, m.pixelLeft());
  const int64_t right = std::min<int64_t>(int64_t(x) + w, int64_t(m.pixelLeft()) + m.pixelWidth());
  const int64_t top = std::max(y, m.pixelTop());
  const int64_t bottom = std::min<int64_t>(int64_t(y) + h, int64_t(m.pixelTop()) + m.pixelHeight());
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// The gap between the rectangle and the monitor along each axis, squared and summed.
int64_t distance(const CoreMonitor& m, int x, int y, int w, int h) {
  auto gap = [](int64_t a1, int64_t a2, int64_t b1, int64_t b2) -> int64_t {
    if (a2 <= b1) return b1 - a2 + 1;
    if (b2 <= a1) return a1 - b2 + 1;
    return 0;
  };
  const int64_t dx = gap(x, int64_t(x) + w, m.pixelLeft(), int64_t(m.pixelLeft()) + m.pixelWidth());
  const int64_t dy = gap(y, int64_t(y) + h, m.pixelTop(), int64_t(m.pixelTop()) + m.pixelHeight());
  return dx * dx + dy * dy;
}

}  // namespace

CoreMonitors::CoreMonitors() : list_(currentMonitors()) {}

CoreMonitors::CoreMonitors(std::vector<MonitorRef> pMonitors) : list_(std::move(pMonitors)) {}

MonitorRef CoreMonitors::item(int32_t pIndex) const {
  if (pIndex < 1 || pIndex > count()) return nullptr;
  return list_[static_cast<size_t>(pIndex - 1)];
}

MonitorRef CoreMonitors::primary() const {
  for (const MonitorRef& m : list_) {
    if (m->primary()) return m;
  }
  return list_.empty() ? nullptr : list_.front();
}

MonitorRef CoreMonitors::fromRect(int pX, int pY, int pWidth, int pHeight, int32_t pChoice) const {
  // A point is a rectangle of one pixel.
  const int w = std::max(pWidth, 1);
  const int h = std::max(pHeight, 1);
  MonitorRef best;
  int64_t bestArea = 0;
  for (const MonitorRef& m : list_) {
    const int64_t area = overlap(*m, pX, pY, w, h);
    if (area > bestArea) {
      best = m;
      bestArea = area;
    }
  }
  if (best) return best;
  if (pChoice == kMonitorPrimary) return primary();
  if (pChoice != kMonitorNearest) return nullptr;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (const MonitorRef& m : list_) {
    const int64_t d = distance(*m, pX, pY, w, h);
    if (d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

MonitorRef CoreMonitors::fromPoint(int pX, int pY, int32_t pChoice) const {
  return fromRect(pX, pY, 1, 1, pChoice);
}

MonitorRef CoreMonitors::fromWindow(const QWidget* pWindow, int32_t pChoice) const {
  if (!pWindow) return pChoice == kMonitorNull ? nullptr : primary();
  const QRect r = pWindow->window()->frameGeometry();
  return fromRect(r.x(), r.y(), r.width(), r.height(), pChoice);
}

MonitorRef CoreMonitors::fromHandle(int32_t pHandle, int32_t pChoice) const {
  if (auto r = x11::windowRect(static_cast<x11::WindowId>(pHandle))) {
    return fromRect(r->left, r->top, r->right - r->left, r->bottom - r->top, pChoice);
  }
  if (pChoice == kMonitorNull) return nullptr;
  return primary();
}

}  // namespace vix
