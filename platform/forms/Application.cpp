#include "platform/forms/Application.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <array>
#include <cstdlib>
#include <utility>

#include "platform/forms/Fonts.h"
#include "platform/forms/HeadlessMessages.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/Session.h"
#include "platform/forms/UntrappedError.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/SupportLibrary.h"

namespace vix::forms {

namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// A scripted run answers its windows without a person and may have no screen at all.
void chooseScriptedPlatform() {
  if (isSet("VIX_DIALOG_SCRIPT")) paintInMemoryWithoutScreen();
  // On a Wayland desktop our windows go to Xwayland: there a window may still place itself
  // and stay on top where the compositor lets it, which a Wayland window never may.
  if (!isSet("QT_QPA_PLATFORM") && isSet("WAYLAND_DISPLAY") && isSet("DISPLAY"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Every event of the program passes here: an error that its handler did not trap ends the
// program with the runtime's error box instead of reaching Qt, which would abort.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {  // no exception may reach Qt: whatever the handler threw is untrapped
      reportUntrappedError(std::current_exception());
      return true;  // only while an earlier error's box is showing
    }
  }
};

// The platform chosen, and a session to show the windows in, before Qt starts on it.
int& chosen(int& argc) {
  chooseScriptedPlatform();
  requireSession();
  return argc;
}

// Each program's own icon, which its windows carry unless their form names another.
constexpr std::array<std::pair<const char*, const char*>, 6> kProgramIcons{{
    {"VixStarter", "system-run"},
    {"VixStarterAlt", "system-run"},
    {"VixStartCenter", "start-here-kde"},
    {"LumScreenServer", "camera-photo"},
    {"LumScreenClient", "krdc"},
    {"VixOSDServer", "preferences-desktop-notification"},
}};

QString programIconName(const QString& program) {
  for (const auto& [name, icon] : kProgramIcons) {
    if (program.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(icon);
  }
  return QStringLiteral("application-x-executable");
}

// The name that task bars group the program's windows by: the program's file name without
// ".exe" ("VixStarter") and the desktop file "vix-vixstarter".
void nameProgram(QApplication& app) {
  const QString program = programName();
  if (program.isEmpty()) return;
  app.setApplicationName(program);
  app.setDesktopFileName(QStringLiteral("vix-") + program.toLower());
}

// The same look on every desktop: the Fusion style and the suite's default font, and
// waits elsewhere in the suite let Qt's pending events run.
void prepare(QApplication& app) {
  nameProgram(app);
  dropHeadlessWindowWarnings();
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

QString programName() {
  return QString::fromStdString(vix::programName());
}

const QIcon& programIcon() {
  // Made once, kept until the process ends (windows may outlive any owner we could choose).
  static const QIcon* icon = [] {
    auto* made = new QIcon;
    const QString name = programIconName(programName());
    for (int size : {16, 22, 32, 48}) {
      const QPixmap pixmap = themeIcon(name, size);
      if (!pixmap.isNull()) made->addPixmap(pixmap);
    }
    return made;
  }();
  return *icon;
}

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

void paintInMemoryWithoutScreen() {
  if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

QApplication& ensureApplication() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // Lives until the process ends, as the one application of a program would.
  static int argc = 1;
  static char name[] = "vix";
  static char* argv[] = {name, nullptr};
  chosen(argc);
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
// What LeakSanitizer would count in every Qt program, none of it ours:
// - fontconfig keeps its caches until the process ends;
// - Qt's D-Bus thread (which the xcb platform starts) may still hold its messages at the exit;
// - Qt's own worker threads (the X event reader, the gui thread pool, the accessibility bus)
//   now and then leave the data made in their QThread constructor behind when Qt has joined
//   them at the end. Our code makes no QThread.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6DBus.so\nleak:QThread::QThread\n";
}

// Qt Core is built without frame pointers, so the fast unwinder stops at the first Qt frame
// and the QThread constructor above the thread data's allocation is never seen. The slow
// unwinder finds it, and it also names the callers of every other leak reported from inside
// Qt's event loop. An ASAN_OPTIONS of the environment that sets fast_unwind_on_malloc wins.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif
