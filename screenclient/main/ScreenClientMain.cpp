// Entry of LumScreenClient: the window is the program; it ends when the window closes (or on
// SIGTERM, which closes it), after the core object's shutdown, or at once when no server
// address is given or typed.
//
//   LumScreenClient [http://]SERVER[:PORT][/path]
//
// Exit code 0 for every orderly end, 1 when the start failed with an error (on stderr).
#include <QApplication>

#include <cstdio>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/os/TermWatch.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "screenclient/frm_AppClient.h"
#include "suite/core/CoreApp.h"

int main(int argc, char** argv) {
  using namespace vix;
  forms::Application application(argc, argv);
  // A tool window never counts as the last window: the window's unload ends the program.
  application.qt().setQuitOnLastWindowClosed(false);
  try {
    screenclient::frm_AppClient form(processCommandLine(argc, argv), {});
    if (!form.START()) {
      CORE().APP().SHUTDOWN();
      return 0;
    }
    os::TermWatch term([&form] { form.unload(); });
    return application.exec();
  } catch (const VixError& e) {
    std::fprintf(stderr, "LumScreenClient: %s\n", e.what());
    CORE().APP().SHUTDOWN();
    return 1;
  }
}
