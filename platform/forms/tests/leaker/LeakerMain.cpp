// A Qt program that leaves memory behind at its end, for the tests of the leak settings that
// every sanitized program of ours carries: `vix_forms_leaker qthread|block`.
//
//   qthread  a QThread that was never started nor deleted, with the data Qt made for it
//   block    a block of our own, allocated in a call that Qt's event loop makes
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <string>

#include "platform/forms/Application.h"

namespace {

// Stored and cleared so that the compiler keeps the allocations.
void* volatile gKept = nullptr;

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  vix::forms::Application application(argc, argv);
  if (kind == "qthread") {
    gKept = new QThread;
    gKept = nullptr;
    return 0;
  }
  if (kind != "block") return 2;
  QTimer::singleShot(0, [] {
    gKept = new char[64];
    gKept = nullptr;
    QCoreApplication::exit(0);
  });
  return application.exec();
}
