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
  cls_Starter starter(StarterTraits{VIX_STARTER_ALT ? StarterVariant::alt : StarterVariant::standard},
                      windows);
  const cls_Starter::Road road = starter.RUN(fromUtf8(programName()));
  std::fprintf(stderr, "VixStarter: the %s is not part of this build yet\n",
               road == cls_Starter::Road::installer ? "installer window" : "main flow");
  return 1;
}
