// Entry of VixStarter and VixStarterAlt: one source, built twice; VIX_STARTER_ALT selects the
// variant. The program links no window system: its windows come from the window module, which
// is loaded the first time one is shown (cls_StarterUiModule).

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/runtime/Error.h"
#include "platform/runtime/SupportLibrary.h"
#include "platform/winpath/CommandLine.h"
#include "starter/cls_Starter.h"
#include "starter/cls_StarterUiModule.h"
#include "starter/mdl_ProcessEnd.h"
#include "starter/mdl_Startup.h"

namespace {

vix::cls_StarterUiModule& windowModule() {
  // Never unloaded: the module's windows may be open until the process ends.
  static vix::cls_StarterUiModule* const module = new vix::cls_StarterUiModule();
  return *module;
}

int run(int argc, char** argv) {
  using namespace vix;
  gCommandLine = processCommandLine(argc, argv);
  cls_StarterUiModule& module = windowModule();
  static cls_StarterUiWindows* const windows = new cls_StarterUiWindows(module);
  const StarterTraits traits{VIX_STARTER_ALT ? StarterVariant::alt : StarterVariant::standard};
  cls_Starter starter(traits, *windows, &windows->SPLASH(traits));
  const cls_Starter::Road road = starter.RUN(fromUtf8(programName()));
  int code = 0;
  if (road == cls_Starter::Road::installer) {
    // Shown without waiting; the process ends when the window closes (or the run ends it).
    if (tmp_StarterUi* ui = module.UI()) {
      ui->INSTALLER(starter);
      code = ui->WAITFORWINDOWS();
    } else {
      code = 1;
    }
  } else {
    starter.X();
    if (tmp_StarterUi* ui = module.LOADED()) code = ui->WAITFORWINDOWS();
  }
  leaveProcessMap();
  return code;
}

// An error that nothing trapped ends the starter as the runtime ends a program: through the
// window module's error box, or with its line on standard error alone when there is no module.
[[noreturn]] void endUntrapped(std::exception_ptr pError) {
  using namespace vix;
  try {
    if (tmp_StarterUi* ui = windowModule().UI()) ui->UNTRAPPED(pError);
  } catch (...) {
    // Without windows the line below says it.
  }
  const UntrappedError d = describeUntrapped(pError);
  std::fprintf(stderr, "%s: Laufzeitfehler '%d': %s\n", programName().c_str(), d.number,
               d.description.c_str());
  leaveProcessMap();
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (...) {
    endUntrapped(std::current_exception());
  }
}
