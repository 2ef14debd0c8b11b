// The mouse: the cursor position in screen pixels, its movement since the last reading,
// whether it lies over a form or control, gliding it to a point, and (RANGE) confining it.
//
// On the X server: the position through the pointer, the confinement through four pointer
// barriers; positions set while a confinement holds are kept inside it, since barriers do
// not stop a warp. Without a server the position reads as the last one read (0 at first)
// and nothing moves.
#pragma once

#include <cstdint>

class QWidget;

namespace vix {

class cls_MouseRange {
 public:
  // ClipCursor with the rectangle; right and bottom are the first pixels outside.
  void BORDER(int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2);
  // The window rectangle of the object's window handle.
  void OBJECT(QWidget* pObject);
  // The whole screen.
  void FREE();
};

class cls_Mouse {
 public:
  cls_Mouse();

  cls_MouseRange RANGE;

  int32_t X();
  void X(int32_t pNew);
  int32_t Y();
  void Y(int32_t pNew);
  int32_t DX();
  int32_t DY();
  bool OVER(QWidget* pObject);
  void SETPOS(int32_t pToX, int32_t pToY);
  void GETPOS(int32_t& rCurX, int32_t& rCurY);
  void MOVE(int32_t pToX, int32_t pToY, int32_t pSteps = -1);

 private:
  void hRead();

  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t lastX_ = 0;
  int32_t lastY_ = 0;
};

}  // namespace vix
