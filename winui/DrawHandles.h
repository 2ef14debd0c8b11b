// Handles of drawing surfaces and pictures as the drawing and menu members take them: a
// picture box's device context (hdc) and a picture's bitmap handle, each a 32-bit number.
//
// A handle stays the same for the same box or picture while it lives; a handle whose box or
// picture has gone resolves to nothing, so drawing on it does nothing.
#pragma once

#include <cstdint>

#include "platform/forms/Picture.h"

namespace vix::forms {
class PictureBox;
}

namespace vix {

int32_t deviceContext(forms::PictureBox& pBox);
forms::PictureBox* pictureBoxOfHdc(int32_t pHdc);

int32_t bitmapHandle(const forms::PictureRef& pPicture);
forms::PictureRef pictureOfBitmap(int32_t pHandle);

}  // namespace vix
