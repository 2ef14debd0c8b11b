// The hidden timer form of the GIF player: one timer, tmr_Timer, that ticks every 100 ms from
// the moment the form is loaded, and on every tick calls TIMER of the object in CALLBACK.
#pragma once

#include "platform/forms/Form.h"
#include "platform/forms/Timer.h"

namespace vix {

// What the timer form calls on a tick.
class TimerCallback {
 public:
  virtual ~TimerCallback() = default;
  virtual void TIMER() = 0;
};

class frm_Timer : public forms::Form {
 public:
  frm_Timer();

  forms::Timer* tmr_Timer;
  // Not owned; nothing is called while it is empty.
  TimerCallback* CALLBACK = nullptr;

 protected:
  void onLoad() override;
};

}  // namespace vix
