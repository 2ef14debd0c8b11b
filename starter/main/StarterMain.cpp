// Entry of VixStarter and VixStarterAlt: one source, built twice; VIX_STARTER_ALT selects the
// variant.
#include "platform/runtime/SupportLibrary.h"
#include "starter/cls_InstallerSystem.h"
#include "starter/cls_Starter.h"
#include "starter/cls_StarterWindows.h"
#include "starter/mdl_Startup.h"

#include <QApplication>
#include <QWidget>

#include "platform/forms/Application.h"
#include "platform/forms/UntrappedError.h"
#include "platform/winpath/CommandLine.h"
#include "starter/frm_AppInstaller.h"

namespace {

// The process ends once no window of the starter is open any more.
int waitForOpenWindows() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) return 0;
  for (const QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) return application->exec();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vix;
  // An error that nothing traps ends the starter with the runtime's error box.
  return forms::runGuarded([&] {
    cls_StarterWindows windows;
    gCommandLine = processCommandLine(argc, argv);
    const StarterTraits traits{VIX_STARTER_ALT ? StarterVariant::alt : StarterVariant::standard};
    cls_Starter starter(traits, windows, &windows.SPLASH(traits));
    const cls_Starter::Road road = starter.RUN(fromUtf8(programName()));
    if (road == cls_Starter::Road::installer) {
      // Shown without waiting; the process ends when the window closes (or the run ends it).
      forms::ensureApplication();
      static cls_InstallerSystem installerSystem;
      auto* installer = new frm_AppInstaller(starter, installerSystem);
      installer->showModeless();
      return waitForOpenWindows();
    }
    starter.X();
    return waitForOpenWindows();
  });
}
