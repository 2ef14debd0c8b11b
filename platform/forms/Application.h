// The one Qt application of a program: made by the program's start-up, it wires the event
// pump of the runtime to Qt, and gives every window the same style and default font.
//
// Use: `vix::forms::Application app(argc, argv);` first thing in main(). Libraries and tests
// that only need a running application call ensureApplication(); tests and tools that must
// not touch a display call startOffscreen() before any window is made. A run scripted through
// VIX_DIALOG_SCRIPT without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) paints
// offscreen; on a Wayland desktop with Xwayland a program's windows take the xcb platform
// unless QT_QPA_PLATFORM names another. Without a session for the platform chosen, the
// application is never made: the program says what is missing and ends (Session.h). An error that no event
// handler traps ends the program with the runtime's error box (UntrappedError.h), never through Qt's abort.
#pragma once

#include <memory>

#include <QString>

class QApplication;
class QIcon;

namespace vix::forms {

class Application {
 public:
  // argc and argv must outlive the object (Qt keeps them), as main()'s do.
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  QApplication& qt() { return *app_; }
  // Runs the program's main event loop until the last window closes or quit is called.
  int exec();

 private:
  std::unique_ptr<QApplication> app_;
};

// The program's own name: its file name without ".exe" ("VixStarter"). The application takes
// it as its name and "vix-" and the name in lower case as its desktop file name.
QString programName();
// The program's own icon (a Breeze icon per program), which every form carries unless it
// names its own.
const QIcon& programIcon();

// For a run that needs no person to answer its windows (a dialog script, an unattended
// install): without a display and without a platform chosen, its windows paint into memory
// instead of the program ending for want of a screen. Call before the application exists.
void paintInMemoryWithoutScreen();
// The running application; makes one (for the rest of the process) when there is none.
QApplication& ensureApplication();
// Selects Qt's offscreen platform (unless a platform was chosen already), then ensures the
// application. Windows made afterwards paint into memory only.
QApplication& startOffscreen();

}  // namespace vix::forms
