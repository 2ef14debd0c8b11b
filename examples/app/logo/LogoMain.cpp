// Writes the example suite's animated logo at build time:
//   vix_example_logo OUTPUT.gif [FRAME-NUMBER FRAME.png]
// The optional pair also saves one frame as PNG, to look at the artwork.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "examples/app/LogoAnimation.h"
#include "platform/runtime/Error.h"

int main(int argc, char** argv) {
  using namespace vix::example;
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.gif [FRAME-NUMBER FRAME.png]\n", argv[0]);
    return 2;
  }
  try {
    writeLogo(argv[1]);
  } catch (const vix::VixError& e) {
    std::fprintf(stderr, "vix_example_logo: %s\n", e.what());
    return 1;
  }
  if (argc == 4) {
    char* end = nullptr;
    const long frame = std::strtol(argv[2], &end, 10);
    if (*end != '\0' || frame < 0 || frame >= kLogoFrames) {
      std::fprintf(stderr, "vix_example_logo: the frame number runs from 0 to %d\n", kLogoFrames - 1);
      return 2;
    }
    if (!drawLogoFrame(int(frame)).save(QString::fromLocal8Bit(argv[3]), "PNG")) {
      std::fprintf(stderr, "vix_example_logo: %s could not be written\n", argv[3]);
      return 1;
    }
  }
  return 0;
}
