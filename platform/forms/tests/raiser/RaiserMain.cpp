// A program whose handler raises an error that nothing traps, for the tests of the runtime's
// error box: `vix_forms_raiser start|timer|click|socket|paint|foreign`.
#include <unistd.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/forms/Application.h"
#include "platform/forms/UntrappedError.h"
#include "platform/runtime/Error.h"

namespace {

[[noreturn]] void fail() {
  vix::raise(vix::err::kFileNotFound, "VIX", "File not found: libprut1.so");
}

class RaisingPainter : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { fail(); }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vix;
  const std::string kind = argc > 1 ? argv[1] : "";
  forms::Application application(argc, argv);
  // Never left running: a case that raises nothing ends with 2.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
  return forms::runGuarded([&] {
    QPushButton button(QStringLiteral("Senden"));
    QObject::connect(&button, &QPushButton::clicked, [] { fail(); });
    RaisingPainter painter;
    int pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    if (kind == "start") {
      fail();  // the first form's load, before the event loop runs
    } else if (kind == "timer") {
      QTimer::singleShot(0, [] { fail(); });
    } else if (kind == "click") {
      QMetaObject::invokeMethod(&button, "click", Qt::QueuedConnection);
    } else if (kind == "socket") {
      if (::pipe(pipe) != 0) return 3;
      notifier = std::make_unique<QSocketNotifier>(pipe[0], QSocketNotifier::Read);
      QObject::connect(notifier.get(), &QSocketNotifier::activated, [] { fail(); });
      if (::write(pipe[1], "x", 1) != 1) return 3;
    } else if (kind == "paint") {
      painter.resize(100, 100);
      painter.show();
    } else if (kind == "foreign") {
      QTimer::singleShot(0, [] { throw std::runtime_error("out of order"); });
    }
    return application.exec();
  });
}
