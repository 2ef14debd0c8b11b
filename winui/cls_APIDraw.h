// The drawing wrapper DRAW of the API root: 3-D edges, focus frames and frame controls in
// the classic system colours, pattern fills, screen copies and rotated text, drawn with
// QPainter into the persistent image of a picture box (its device context, see
// deviceContext in DrawHandles.h). Rectangles are left, top, right, bottom with right and
// bottom the first pixels outside, as the platform takes them.
//
// Chosen where the design leaves it open:
// - ANIMATION has no counterpart under X11 (window managers animate on their own) and draws
//   nothing.
// - CAPTURE and ZOOM copy the screen through the X server's screen copy; without one they
//   draw nothing.
// - TEXT writes at the box's drawing position, kept in its properties "CurrentX" and
//   "CurrentY" (pixels; 0 when unset), in its font and fore colour; the font's weight is the
//   same number as its height, as the font record is filled.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"
#include "winui/services/cls_API.h"

namespace vix::forms {
class PictureBox;
}

namespace vix {

class cls_APIDraw {
 public:
  // pStyle 0: an edge (pPara1 the edge kind, all four sides); 1: the focus frame; 2: a frame
  // control (pPara1 its type, pPara2 its state); any other style draws nothing.
  void FRAME(int32_t pHDC, int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2, int32_t pStyle = 0,
             int32_t pPara1 = 1, int32_t pPara2 = 0);
  void ANIMATION(int32_t pFromX1, int32_t pFromY1, int32_t pFromX2, int32_t pFromY2, int32_t pToX1,
                 int32_t pToY1, int32_t pToX2, int32_t pToY2);
  void PATTERN(int32_t pHandle, int32_t pX1, int32_t pY1, int32_t pX2, int32_t pY2, int32_t pBitmapHandle);
  void CAPTURE(int32_t pToHDC, int32_t pX1 = -1, int32_t pY1 = -1, int32_t pX2 = -1, int32_t pY2 = -1);
  void ZOOM(int32_t pToHDC, int32_t pToX1, int32_t pToY1, int32_t pToX2, int32_t pToY2, int32_t pX1 = -1,
            int32_t pY1 = -1, int32_t pX2 = -1, int32_t pY2 = -1);
  void TEXT(forms::PictureBox* pOut, const Text& pText, int32_t pAngle);
};

}  // namespace vix
