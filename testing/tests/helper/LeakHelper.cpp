// The child of the leak-settings tests: ends at once, leaving behind what its argument says.
//
//   qthread  a QThread that was never started nor deleted, with the data Qt made for it
//   plain    a block of our own
#include <QCoreApplication>
#include <QThread>

#include <cstring>

namespace {

// Stored and cleared so that the compiler keeps the allocations.
void* volatile gKept = nullptr;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QCoreApplication application(argc, argv);
  if (std::strcmp(argv[1], "qthread") == 0) {
    gKept = new QThread;
  } else if (std::strcmp(argv[1], "plain") == 0) {
    gKept = new char[64];
  } else {
    return 2;
  }
  gKept = nullptr;
  return 0;
}
