/*
 * Implements the GIF player. CONNECT binds a picture box and creates a hidden timer form whose
 * ticks call TIMER. LOAD decodes the file and draws frame 0. Each tick runs PLAY, which draws the
 * current frame, arms the timer with that frame's delay and then advances the frame and pass
 * counters. CONNECT must come before LOAD; LOAD returns false until a CONNECT has succeeded.
 */
#include "winui/cls_GIFPlayer.h"

#include <QPainter>
#include <algorithm>

#include "files/cls_FileTool.h"
#include "platform/forms/Application.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {
constexpr int kLongestInterval = 65535;
}

cls_GIFPlayer::~cls_GIFPlayer() {
  if (timerForm_) {
    // The callback is detached and the timer stopped, so no tick reaches a destroyed player.
    timerForm_->CALLBACK = nullptr;
    timerForm_->tmr_Timer->setEnabled(false);
  }
}

void cls_GIFPlayer::CONNECT(QWidget* pDevice) {
  // Cleared first, so a CONNECT that raises leaves LOAD refusing.
  running_ = false;
  if (!pDevice) raise(err::kObjectNotSet, "GIFPLAYER");
  auto* box = qobject_cast<forms::PictureBox*>(pDevice);
  if (!box) raise(err::kTypeMismatch, "GIFPLAYER", "The GIF player draws into a picture box only");
  device_ = box;
  if (timerForm_) {
    timerForm_->CALLBACK = nullptr;
    timerForm_->tmr_Timer->setEnabled(false);
  }
  forms::ensureApplication();
  timerForm_ = std::make_unique<frm_Timer>();
  timerForm_->load();
  timerForm_->CALLBACK = this;
  running_ = true;
}

void cls_GIFPlayer::hStopTimer() {
  if (timerForm_) timerForm_->tmr_Timer->setEnabled(false);
}

bool cls_GIFPlayer::LOAD(const Text& pFile, bool pAutoPlay, bool pLooping) {
  if (!FILETOOL().EXISTS(pFile)) return false;
  LOOPING = pLooping;
  if (!running_) return false;
  try {
    hStopTimer();
    currentFrame_ = 0;
    image_.reset();
    image_.emplace(GifAnimation::fromFile(winpath::toNative(pFile)));
    frameCount_ = image_->frameCount();
    // A single frame is only drawn; the timer is never started, whatever pAutoPlay says.
    if (frameCount_ == 1) {
      delays_ = {0};
      loopCount_ = 0;
      passesLeft_ = 1;
      hDrawFrame(0);
      return true;
    }
    delays_ = image_->delays();
    loopCount_ = static_cast<int32_t>(image_->loopCount().value_or(0));  // 16 bits in the file
    // Worked example: loop count 2 gives 3 passes, counted 3, 2, 1, 0 at the wraps, and PLAY stops
    // at 0. A loop count of 0 is never counted down, so it plays without end.
    passesLeft_ = loopCount_ + 1;
    hDrawFrame(0);
    if (pAutoPlay) PLAY();
    return true;
  } catch (const VixError&) {
    // As every failure inside LOAD: it ends here; what was set so far stays.
    return false;
  }
}

void cls_GIFPlayer::hDrawFrame(int32_t pIndex) {
  if (!image_ || !device_ || pIndex < 0 || pIndex >= image_->frameCount()) return;
  const std::vector<uint32_t>& canvas = image_->frame(pIndex);
  const int w = image_->width();
  const int h = image_->height();
  forms::setTwipsGeometry(*device_, forms::leftTwips(*device_), forms::topTwips(*device_),
                          double(w) * forms::twipsPerPixelX(), double(h) * forms::twipsPerPixelY());
  // The QImage wraps the canvas pixels without copying them, so it is drawn before the canvas can
  // change.
  const QImage frame(reinterpret_cast<const uchar*>(canvas.data()), w, h, w * 4, QImage::Format_ARGB32);
  QColor back = device_->backColor();
  // The alpha is forced to 255 so that the Source fill leaves the box opaque.
  back.setAlpha(255);
  QPainter painter(&device_->image());
  // Source replaces the old pixels, alpha included. SourceOver then blends the frame, so its
  // transparent pixels show the back colour.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(device_->image().rect(), back);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(QRect(0, 0, w, h), frame);
  painter.end();
  device_->refresh();
}

void cls_GIFPlayer::PLAY() {
  hDrawFrame(currentFrame_);
  hStopTimer();
  if (passesLeft_ > 0) {
    const bool loaded = image_ && currentFrame_ >= 0 && currentFrame_ < static_cast<int32_t>(delays_.size());
    if (loaded && timerForm_) {
      // Worked example: a stored delay of 70000 ms becomes 65535 ms.
      timerForm_->tmr_Timer->setInterval(std::clamp(delays_[size_t(currentFrame_)], 0, kLongestInterval));
      timerForm_->tmr_Timer->setEnabled(true);
    }
  } else {
    STOPPLAYBACK();
  }
  // The counter moves only after the timer is armed, so each delay belongs to the frame just
  // drawn.
  ++currentFrame_;
  if (currentFrame_ > frameCount_ - 1) {
    currentFrame_ = 0;
    if (loopCount_ > 0) --passesLeft_;
    // LOOPING keeps the pass count at 1, so the animation never runs out.
    if (LOOPING) passesLeft_ = 1;
  }
}

void cls_GIFPlayer::STOPPLAYBACK() {
  hStopTimer();
  passesLeft_ = loopCount_ + 1;
  currentFrame_ = 0;
  hDrawFrame(0);
}

void cls_GIFPlayer::PAUSE() {
  hStopTimer();
}

void cls_GIFPlayer::TIMER() {
  PLAY();
}

}  // namespace vix
