/*
 * Hosts one 100 ms timer that calls CALLBACK->TIMER() on each tick; the timer starts only in
 * onLoad.
 */
#include "winui/frm_Timer.h"

namespace vix {

frm_Timer::frm_Timer() : forms::Form(QStringLiteral("frm_Timer")), tmr_Timer(new forms::Timer(this)) {
  tmr_Timer->setObjectName(QStringLiteral("tmr_Timer"));
  tmr_Timer->setEnabled(false);  // until the form is loaded
  tmr_Timer->setInterval(100);
  connect(tmr_Timer, &forms::Timer::tick, this, [this] {
    if (CALLBACK) CALLBACK->TIMER();
  });
}

void frm_Timer::onLoad() {
  tmr_Timer->setEnabled(true);
}

}  // namespace vix
