// The start-up benchmark's probe: VixStartCenter's own start, which writes the moment its grid
// was first painted (CLOCK_MONOTONIC, nanoseconds, one line) to standard output and ends there.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "startcenter/frm_AppMain.h"
#include "startcenter/mdl_Startup.h"

int main(int argc, char** argv) {
  return vix::startcenter::Main(argc, argv, [](vix::startcenter::frm_AppMain& pForm) {
    QObject::connect(pForm.ctl_Apps, &vix::ctl_VixAppScreen::painted, [] {
      // The steady clock is CLOCK_MONOTONIC, which the benchmark reads too.
      const auto now = std::chrono::steady_clock::now().time_since_epoch();
      std::printf("%lld\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
}
