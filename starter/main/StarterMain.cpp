// Entry of VixStarter and VixStarterAlt: one source, built twice; VIX_STARTER_ALT selects the
// variant. The program links no window system: its windows come from the window module, which
// is loaded the first time one is shown (StarterUiModule).

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/SupportLibrary.h"
#include "starter/check/Elevation.h"
#include "starter/flow/ProcessEnd.h"
#include "starter/flow/StarterUiModule.h"
#include "starter/flow/cls_Starter.h"
#include "starter/flow/mdl_Startup.h"

namespace {

vix::starter::StarterUiModule& windowModule() {
  // Never unloaded: the module's windows may be open until the process ends.
  static vix::starter::StarterUiModule* const module = new vix::starter::StarterUiModule();
  return *module;
}

int run(int argc, char** argv) {
  using namespace vix;
  using namespace vix::starter;
  // The hand-over of an elevated restart comes first and is no part of the user's command line.
  std::vector<const char*> arguments(argv, argv + argc);
  if (argc >= 3 && std::string_view(argv[1]) == kHandOverWord) {
    handedSuite = argv[2];
    arguments.erase(arguments.begin() + 1, arguments.begin() + 3);
  }
  programCommandLine = processCommandLine(static_cast<int>(arguments.size()), arguments.data());
  StarterUiModule& module = windowModule();
  static ModuleWindows* const windows = new ModuleWindows(module);
  const StarterTraits traits{VIX_STARTER_ALT ? StarterVariant::alt : StarterVariant::standard};
  cls_Starter starter(traits, *windows, &windows->splashWindow(traits));
  const cls_Starter::Road road = starter.RUN(fromUtf8(programName()));
  int code = 0;
  if (road == cls_Starter::Road::installer) {
    // Shown without waiting; the process ends when the window closes (or the run ends it).
    if (StarterUi* ui = module.ui()) {
      ui->showInstaller(starter);
      code = ui->waitForWindows();
    } else {
      code = 1;
    }
  } else {
    starter.X();
    // The main flow returns only after the message that no application opens the document:
    // nothing was started, so the splash goes with the process instead of waiting for a click.
    windows->endProcess();
  }
  leaveProcessMap();
  return code;
}

// An error that nothing trapped ends the starter as the runtime ends a program: through the
// window module's error box, or with its line on standard error alone when there is no module.
[[noreturn]] void endUntrapped(std::exception_ptr pError) {
  using namespace vix;
  using namespace vix::starter;
  try {
    if (StarterUi* ui = windowModule().ui()) ui->endUntrapped(pError);
  } catch (...) {
    // The untrapped-error path itself: whatever the window module throws, the line below says it.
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
  } catch (...) {  // the program's entry: whatever escaped is reported as untrapped
    endUntrapped(std::current_exception());
  }
}
