// The starter's window module, libvixstarterui-<stamp>.so: the program's windows and dialogs
// (ProgramWindows), the splash, the download window, the progress dialog and the
// installer window, behind the two exports the program looks up by name. Everything else it
// uses (the starter's logic, the class library) is the program's own: the program exports its
// symbols, and the module holds no second copy of them.
#include "starter/flow/StarterContext.h"
#include "starter/flow/StarterUi.h"
#include "starter/installer/InstallerMachine.h"
#include "starter/windows/ProgramWindows.h"

#include <QApplication>
#include <QWidget>

#include "platform/forms/Application.h"
#include "platform/forms/UntrappedError.h"
#include "starter/installer/frm_AppInstaller.h"

#ifndef VIX_STARTER_STAMP
#error "VIX_STARTER_STAMP names the build's stamp"
#endif

namespace vix::starter {
namespace {

class WindowModuleUi : public StarterUi {
 public:
  StarterWindows& starterWindows() override { return windows_; }
  StarterSplash& splashWindow(const StarterTraits& pTraits) override {
    return windows_.splashWindow(pTraits);
  }

  void showInstaller(StarterContext& prStarter) override {
    // The unattended run asks nobody and may be typed where there is no screen (a script, a
    // remote shell): its window then shows its progress in memory.
    if (prStarter.PARAMETERS().EXISTS(u"SYNC")) forms::paintInMemoryWithoutScreen();
    forms::ensureApplication();
    auto* installer = new frm_AppInstaller(prStarter, installerSystem_);
    installer->showModeless();
  }

  // The process ends once no window of the starter is open any more.
  int waitForWindows() override {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return 0;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) return application->exec();
    }
    return 0;
  }

  [[noreturn]] void endUntrapped(std::exception_ptr pError) override { forms::endWithUntrappedError(pError); }

 private:
  ProgramWindows windows_;
  InstallerMachine installerSystem_;
};

}  // namespace
}  // namespace vix::starter

extern "C" __attribute__((visibility("default"))) const char* vixStarterUiStamp() {
  return VIX_STARTER_STAMP;
}

// Kept until the process ends: its windows may be open until then.
extern "C" __attribute__((visibility("default"))) vix::starter::StarterUi* vixStarterUiOpen() {
  static vix::starter::StarterUi* const ui = new vix::starter::WindowModuleUi;
  return ui;
}
