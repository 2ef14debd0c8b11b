// Entry of VixStarter and VixStarterAlt: one source, built twice; VIX_STARTER_ALT selects the
// variant. The program links no window system: its windows come from the window module, which
// is loaded the first time one is shown (cls_StarterUiModule).
#include "platform/runtime/SupportLibrary.h"
#include "platform/winpath/CommandLine.h"
#include "starter/cls_Starter.h"
#include "starter/cls_StarterUiModule.h"
#include "starter/mdl_ProcessEnd.h"
#include "starter/mdl_Startup.h"

int main(int argc, char** argv) {
  using namespace vix;
  gCommandLine = processCommandLine(argc, argv);
  // Never unloaded: the module's windows may be open until the process ends.
  static cls_StarterUiModule* const module = new cls_StarterUiModule();
  static cls_StarterUiWindows* const windows = new cls_StarterUiWindows(*module);
  const StarterTraits traits{VIX_STARTER_ALT ? StarterVariant::alt : StarterVariant::standard};
  cls_Starter starter(traits, *windows, &windows->SPLASH(traits));
  const cls_Starter::Road road = starter.RUN(fromUtf8(programName()));
  int code = 0;
  if (road == cls_Starter::Road::installer) {
    // Shown without waiting; the process ends when the window closes (or the run ends it).
    if (tmp_StarterUi* ui = module->UI()) {
      ui->INSTALLER(starter);
      code = ui->WAITFORWINDOWS();
    } else {
      code = 1;
    }
  } else {
    starter.X();
    if (tmp_StarterUi* ui = module->LOADED()) code = ui->WAITFORWINDOWS();
  }
  leaveProcessMap();
  return code;
}
