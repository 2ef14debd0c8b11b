// The example program of the example suite: installed under several application ids, it shows
// what it was started with. VIX_EXAMPLE_REPORT names a file that gets the same as a report
// (ExampleReport.h); VIX_EXAMPLE_EXIT=1 ends the program right after the report, without a
// window.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "examples/app/ExampleReport.h"
#include "examples/app/ExampleWindow.h"
#include "platform/forms/Application.h"
#include "platform/forms/UntrappedError.h"
#include "platform/runtime/Error.h"

int main(int argc, char** argv) {
  using namespace vix::example;
  // Taken before anything else, so that a benchmark sees when main began.
  const int64_t started = monotonicNs();
  // The arguments as given, before Qt takes its own options out of argv.
  const Report start = describeProcess(argc, argv, started);
  if (const char* path = std::getenv("VIX_EXAMPLE_REPORT"); path && *path) {
    try {
      writeReport(path, start);
    } catch (const vix::VixError& e) {
      std::fprintf(stderr, "vix_example_app: the report could not be written: %s\n", e.what());
      return 2;
    }
  }
  if (const char* exit = std::getenv("VIX_EXAMPLE_EXIT"); exit && std::strcmp(exit, "1") == 0) return 0;
  vix::forms::Application app(argc, argv);
  return vix::forms::runGuarded([&] {
    ExampleWindow window(start);
    window.showModal();
    return 0;
  });
}
