// A client of its own process for the transport tests: runs the steps its arguments give, in
// order, through the global OSD client, and ends with 0 when every step went to the engine.
//
//   vix_osd_send notice KIND SHOWN SECONDS   (SHOWN 1 or 0)
//   vix_osd_send send COMMAND TEXT
// Steps follow one another on one command line: notice 1 1 30 notice 1 0 -1
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corelib/cls_PropertyList.h"
#include "suite/osd/OSDClient.h"
#include "suite/osd/OSDMessage.h"

int main(int argc, char** argv) {
  using namespace vix;
  int failed = 0;
  for (int i = 1; i < argc;) {
    const std::string step = argv[i];
    if (step == "notice" && i + 3 < argc) {
      if (!osdClient().notice(std::atoi(argv[i + 1]), std::string(argv[i + 2]) == "1",
                              std::atoi(argv[i + 3]))) {
        ++failed;
      }
      i += 4;
    } else if (step == "send" && i + 2 < argc) {
      cls_PropertyList message;
      message.value(osdmessage::kCommand, Variant(), Variant(fromUtf8(argv[i + 1])));
      message.value(osdmessage::kText, Variant(), Variant(fromUtf8(argv[i + 2])));
      if (!osdClient().send(message)) ++failed;
      i += 3;
    } else {
      std::fprintf(stderr, "vix_osd_send: unknown step %s\n", argv[i]);
      return 2;
    }
  }
  osdClient().close();
  return failed == 0 ? 0 : 1;
}
