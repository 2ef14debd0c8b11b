// Entry of VixStarter and VixStarterAlt: one source, built twice; VIX_STARTER_ALT selects the
// variant.
#include <cstdio>

#include "platform/runtime/SupportLibrary.h"
#include "starter/cls_Starter.h"
#include "starter/cls_StarterWindows.h"
#include "starter/mdl_Startup.h"

int main(int argc, char** argv) {
  using namespace vix;
  cls_StarterWindows windows;
  gCommandLine = processCommandLine(argc, argv);
  const StarterTraits traits{VIX_STARTER_ALT ? StarterVariant::alt : StarterVariant::standard};
  cls_Starter starter(traits, windows);
  const cls_Starter::Road road = starter.RUN(fromUtf8(programName()));
  if (road == cls_Starter::Road::installer) {
    std::fprintf(stderr, "VixStarter: the installer window is not part of this build yet\n");
    return 1;
  }
  starter.X();
  return 0;
}
