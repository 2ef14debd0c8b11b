// Entry of LumScreenClient: the window is the program; it ends when the window closes (or on
// SIGTERM, which closes it), after the core object's shutdown, or at once when no server
// address is given or typed.
//
//   LumScreenClient [http://]SERVER[:PORT][/path]
//
// Exit code 0 for every orderly end, 1 when the start failed with an error (on stderr).
#include <QApplication>
#include <QTimer>
#include <QWidget>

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
  using namespace vix::screenclient;
  // Before Qt or anything else starts a thread: a SIGTERM from here on waits for the watch.
  os::holdTermUntilWatched();
  forms::Application application(argc, argv);
  // A tool window never counts as the last window: the window's unload ends the program.
  application.qt().setQuitOnLastWindowClosed(false);
  try {
    screenclient::frm_AppClient form(processCommandLine(argc, argv), {});
    // Watched before the start, which may wait on the address question: a SIGTERM then
    // answers it as Cancel does (and the start's own end follows), later it closes the window.
    bool started = false;
    bool terminated = false;
    QTimer cancelQuestion;
    cancelQuestion.setInterval(20);
    QObject::connect(&cancelQuestion, &QTimer::timeout, [] {
      if (QWidget* question = QApplication::activeModalWidget()) question->close();
    });
    os::TermWatch term([&] {
      if (started) {
        form.unload();
        return;
      }
      terminated = true;
      cancelQuestion.start();
    });
    started = form.start();
    cancelQuestion.stop();
    if (!started) {
      core().app().shutdown();
      return 0;
    }
    if (terminated) {
      form.unload();  // its unload shuts the core down
      return 0;
    }
    return application.exec();
  } catch (const VixError& e) {
    std::fprintf(stderr, "LumScreenClient: %s\n", e.what());
    core().app().shutdown();
    return 1;
  }
}
