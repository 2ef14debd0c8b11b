/*
 * Implements the mouse on the X server. Each read refreshes the cached position from the pointer
 * state, and each write warps the pointer. DX and DY keep their own last reading, so each reports
 * the movement since its previous call. The constructor starts both from the current position.
 */
#include "winui/cls_Mouse.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include "platform/runtime/Locale.h"
#include "platform/runtime/Pump.h"
#include "platform/x11/Pointer.h"
#include "winui/cls_APIGUI.h"
#include "winui/services/cls_API.h"

namespace vix {

void cls_MouseRange::BORDER(int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2) {
  x11::confinePointer(x11::Rect{pX1, pY1, pX2, pY2});
}

void cls_MouseRange::OBJECT(QWidget* pObject) {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // A null object leaves all four edges at 0 for BORDER.
  if (pObject) API().GUI().POSITION(static_cast<int32_t>(pObject->internalWinId()), x1, y1, x2, y2);
  BORDER(x1, y1, x2, y2);
}

void cls_MouseRange::FREE() {
  int32_t width = 0;
  int32_t height = 0;
  // The X screen size is tried first, then the Qt primary screen; without either, the size is 0 by
  // 0.
  if (auto size = x11::screenSize()) {
    width = size->width;
    height = size->height;
  } else if (qApp && QGuiApplication::primaryScreen()) {
    width = QGuiApplication::primaryScreen()->geometry().width();
    height = QGuiApplication::primaryScreen()->geometry().height();
  }
  BORDER(0, 0, width, height);
}

cls_Mouse::cls_Mouse() {
  hRead();
  lastX_ = x_;
  lastY_ = y_;
}

void cls_Mouse::hRead() {
  // A failed reading leaves the point read last, as GetCursorPos leaves its record.
  if (auto p = x11::pointerState()) {
    x_ = p->x;
    y_ = p->y;
  }
}

int32_t cls_Mouse::X() {
  hRead();
  return x_;
}

void cls_Mouse::X(int32_t pNew) {
  // Reading first keeps the other coordinate where the pointer actually is.
  hRead();
  x11::warpPointer(pNew, y_);
}

int32_t cls_Mouse::Y() {
  hRead();
  return y_;
}

void cls_Mouse::Y(int32_t pNew) {
  hRead();
  x11::warpPointer(x_, pNew);
}

int32_t cls_Mouse::DX() {
  hRead();
  int32_t d = x_ - lastX_;
  lastX_ = x_;
  return d;
}

int32_t cls_Mouse::DY() {
  hRead();
  int32_t d = y_ - lastY_;
  lastY_ = y_;
  return d;
}

bool cls_Mouse::OVER(QWidget* pObject) {
  if (!pObject) return false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  API().GUI().POSITION(pObject, left, top, right, bottom);
  hRead();
  // Right and bottom count as inside here.
  return left <= x_ && x_ <= right && top <= y_ && y_ <= bottom;
}

void cls_Mouse::SETPOS(int32_t pToX, int32_t pToY) {
  x11::warpPointer(pToX, pToY);
}

void cls_Mouse::GETPOS(int32_t& rCurX, int32_t& rCurY) {
  hRead();
  rCurX = x_;
  rCurY = y_;
}

void cls_Mouse::MOVE(int32_t pToX, int32_t pToY, int32_t pSteps) {
  // Without a pointer there is nothing to glide.
  if (!x11::available()) return;
  hRead();
  const int32_t x0 = x_;
  const int32_t y0 = y_;
  const int64_t dx = int64_t(pToX) - x0;
  const int64_t dy = int64_t(pToY) - y0;
  int64_t steps = pSteps;
  // Worked example: a glide from (0,0) to (30,40) takes round(50) = 50 steps.
  if (pSteps == -1) steps = static_cast<int64_t>(roundHalfEven(std::sqrt(double(dx * dx + dy * dy))));
  for (int64_t i = 1; i <= steps; ++i) {
    // Integer division; at step 25 of 50 this gives (15,20).
    x11::warpPointer(static_cast<int>(x0 + dx * i / steps), static_cast<int>(y0 + dy * i / steps));
    // Three event pumps per step let windows react while the pointer glides.
    for (int k = 0; k < 3; ++k) pumpEvents();
  }
  // This final warp sets the end point even when steps is 0 or negative and the loop does not run.
  x11::warpPointer(pToX, pToY);
}

}  // namespace vix
