// The animated GIF player: plays a GIF frame by frame into a picture box, each frame for its
// own stored delay, as often as the image's loop count says or without end, driven by the
// timer of a hidden frm_Timer.
//
// Decisions of this implementation:
// - Decoding and compositing are GifAnimation's (giflib; the stored delays unchanged, so a
//   delay of 0 stays on its frame). A file that is refused (too large a canvas, broken, see
//   GifAnimation.h) loads nothing and draws nothing.
// - LOAD returns true once the image is loaded and its first frame drawn, false otherwise.
// - CONNECT takes a forms::PictureBox; another control raises 13, none 91. A second CONNECT
//   ends the first timer form, so the old timer no longer calls back. Releasing the player
//   ends its timer form as well.
// - Every GIF frame has a delay here (0 without a control extension), so the case of an
//   image without delays does not arise. A delay above the timer's 65535 ms is cut to it.
// - Drawing: the box gets the image's pixel size, is cleared with its back colour (opaque)
//   and the composited frame is drawn over it, so transparent pixels show the back colour.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/Text.h"
#include "winui/GifAnimation.h"
#include "winui/frm_Timer.h"

class QWidget;

namespace vix {

namespace forms {
class PictureBox;
}

class cls_GIFPlayer : public TimerCallback {
 public:
  cls_GIFPlayer() = default;
  ~cls_GIFPlayer() override;
  cls_GIFPlayer(const cls_GIFPlayer&) = delete;
  cls_GIFPlayer& operator=(const cls_GIFPlayer&) = delete;

  bool LOOPING = false;

  void PLAY();
  bool LOAD(const Text& pFile, bool pAutoPlay = true, bool pLooping = true);
  void CONNECT(QWidget* pDevice);
  void PAUSE();
  void STOPPLAYBACK();
  void TIMER() override;

  // The timer form made by CONNECT (null before), for those who watch the player.
  frm_Timer* timerForm() const { return timerForm_.get(); }

 private:
  void hStopTimer();
  void hDrawFrame(int32_t pIndex);

  std::unique_ptr<frm_Timer> timerForm_;
  bool running_ = false;  // connected: LOAD does nothing before
  std::optional<GifAnimation> image_;
  int32_t currentFrame_ = 0;
  int32_t frameCount_ = 0;
  int32_t passesLeft_ = 0;
  int32_t loopCount_ = 0;
  std::vector<int32_t> delays_;
  QPointer<forms::PictureBox> device_;
};

}  // namespace vix
