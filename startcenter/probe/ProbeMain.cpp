// The start-up benchmark's probe: VixStartCenter's own start, which writes the moment its grid
// was first painted (CLOCK_MONOTONIC, nanoseconds, one line) to standard output and ends there.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "startcenter/frm_AppMain.h"
#include "startcenter/mdl_Startup.h"

int main(int argc, char** argv) {
  return vix::MAIN(argc, argv, [](vix::frm_AppMain& pForm) {
    QObject::connect(pForm.ctl_Apps, &vix::ctl_VixAppScreen::PAINTED, [] {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
}
