// Entry of VixOSDServer: the main window is the program; the process ends when the window's
// own rules end it, when its window closes, or on SIGTERM, always through the same steps.
#include <QApplication>

#include <cstdio>

#include "osdserver/frm_AppServer.h"
#include "platform/forms/Application.h"
#include "platform/os/TermWatch.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "suite/core/CoreApp.h"

int main(int argc, char** argv) {
  using namespace vix;
  using namespace vix::osdserver;
  // Before Qt or anything else starts a thread: a SIGTERM from here on waits for the watch.
  os::holdTermUntilWatched();
  forms::Application application(argc, argv);
  // Only the hidden window may be left once the test sender closes: the rules end the program.
  application.qt().setQuitOnLastWindowClosed(false);
  try {
    frm_AppServer server(processCommandLine(argc, argv), [] { QCoreApplication::exit(0); });
    if (!server.start()) return 0;
    os::TermWatch term([&server] { server.unload(); });
    return application.exec();
  } catch (const VixError& e) {
    std::fprintf(stderr, "VixOSDServer: %s\n", e.what());
    core().app().shutdown();
    return 1;
  }
}
