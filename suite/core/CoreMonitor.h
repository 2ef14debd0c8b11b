// The monitors of the screen: each a rectangle in screen pixels, read in twips or pixels,
// and the list of them with the primary monitor and the lookups by window and by point.
//
// Chosen where the callers leave it open:
// - The list is a snapshot of the X server's RandR monitors (platform/x11/Monitors.h) taken when it
//   is made; a monitor object keeps its rectangle and its unit. Without an X server the
//   screens of the running Qt application stand in, and without those the list is empty.
// - "Primary" is the monitor the server marks as primary; when it marks none, the first
//   monitor of the list stands in.
// - unit takes the runtime's scale codes 1 (twips, the default) and 3 (pixels); any other
//   value is refused with error 380 and the unit stays.
// - right and bottom lie one pixel past the monitor (left + width, top + height), as the
//   platform's monitor rectangles do.
// - The lookups take the Windows choices: 0 nothing when the window or point lies on no
//   monitor, 1 the primary monitor then, 2 the nearest monitor. A window belongs to the
//   monitor it overlaps most.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"

class QWidget;

namespace vix {

inline constexpr int32_t kUnitTwips = 1;
inline constexpr int32_t kUnitPixels = 3;

class CoreMonitor {
 public:
  CoreMonitor(Text pName, int pX, int pY, int pWidth, int pHeight, bool pPrimary);

  Text name() const { return name_; }
  bool primary() const { return primary_; }
  int32_t unit() const { return unit_; }
  void unit(int32_t pUnit);

  double left() const { return hScaleX(x_); }
  double top() const { return hScaleY(y_); }
  double right() const { return hScaleX(x_ + width_); }
  double bottom() const { return hScaleY(y_ + height_); }
  double width() const { return hScaleX(width_); }
  double height() const { return hScaleY(height_); }

  // The rectangle in pixels, whatever the unit.
  int pixelLeft() const { return x_; }
  int pixelTop() const { return y_; }
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }

 private:
  double hScaleX(int pPixels) const;
  double hScaleY(int pPixels) const;

  Text name_;
  int x_, y_, width_, height_;
  bool primary_;
  int32_t unit_ = kUnitTwips;
};

using MonitorRef = std::shared_ptr<CoreMonitor>;

inline constexpr int32_t kMonitorNull = 0;
inline constexpr int32_t kMonitorPrimary = 1;
inline constexpr int32_t kMonitorNearest = 2;

class CoreMonitors {
 public:
  // The monitors as the server reports them now.
  CoreMonitors();
  // A list of the given monitors (pixels), for the lookups without a server.
  explicit CoreMonitors(std::vector<MonitorRef> pMonitors);

  int32_t count() const { return static_cast<int32_t>(list_.size()); }
  // The monitor at the position from 1; null outside the list.
  MonitorRef item(int32_t pIndex) const;
  // Null only when the list is empty.
  MonitorRef primary() const;
  // The monitor of the window's frame rectangle (see the choices above).
  MonitorRef fromWindow(const QWidget* pWindow, int32_t pChoice = kMonitorNearest) const;
  // The same for a window of any program by its handle; a handle that names no window is
  // treated as lying on no monitor.
  MonitorRef fromHandle(int32_t pHandle, int32_t pChoice = kMonitorNearest) const;
  MonitorRef fromPoint(int pX, int pY, int32_t pChoice = kMonitorNearest) const;
  // Left, top, width, height in pixels.
  MonitorRef fromRect(int pX, int pY, int pWidth, int pHeight, int32_t pChoice = kMonitorNearest) const;

 private:
  std::vector<MonitorRef> list_;
};

}  // namespace vix
