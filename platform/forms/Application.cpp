#include "platform/forms/Application.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <cstdlib>

#include "platform/forms/Fonts.h"
#include "platform/forms/UntrappedError.h"
#include "platform/runtime/Pump.h"

namespace vix::forms {

namespace {

// A scripted run answers its windows without a person and may have no screen at all: without
// a display and without a platform chosen, its windows paint into memory.
void chooseScriptedPlatform() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (set("VIX_DIALOG_SCRIPT") && !set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Every event of the program passes here: an error that its handler did not trap ends the
// program with the runtime's error box instead of reaching Qt, which would abort.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      reportUntrappedError(std::current_exception());
      return true;  // only while an earlier error's box is showing
    }
  }
};

int& chosen(int& argc) {
  chooseScriptedPlatform();
  return argc;
}

// The same look on every desktop: the Fusion style and the suite's default font, and
// waits elsewhere in the suite let Qt's pending events run.
void prepare(QApplication& app) {
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(style);
  app.setFont(defaultFont());
  setPumpHook([] {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  });
  // The descriptors the pump watches (the pidfds of released children) wake the event loop
  // itself, so they are served while the program idles in exec() too.
  setWatchHook([&app](int fd) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd] {
      // Off before the watch runs: its handler may close the descriptor.
      notifier->setEnabled(false);
      notifier->deleteLater();
      runWatch(fd);
    });
  });
}

}  // namespace

Application::Application(int& argc, char** argv)
    : app_(std::make_unique<GuardedApplication>(chosen(argc), argv)) {
  prepare(*app_);
}

Application::~Application() {
  setPumpHook({});
  setWatchHook({});
}

int Application::exec() {
  return app_->exec();
}

QApplication& ensureApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // Lives until the process ends, as the one application of a program would.
  static int argc = 1;
  static char name[] = "vix";
  static char* argv[] = {name, nullptr};
  chooseScriptedPlatform();
  auto* app = new GuardedApplication(argc, argv);
  prepare(*app);
  return *app;
}

QApplication& startOffscreen() {
  if (!QCoreApplication::instance()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return ensureApplication();
}

}  // namespace vix::forms

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its caches until the process ends, and Qt's D-Bus thread (which the xcb
// platform starts) may still hold its messages when the process exits; LeakSanitizer would
// count both.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6DBus.so\n";
}
#endif
