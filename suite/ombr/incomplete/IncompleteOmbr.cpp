// A stand-in libvixombr.so for the tests of a missing export: it can create and free a
// handle and has nothing else, so a caller gets past loading and then finds a gap.
#include <cstdlib>

#include "suite/ombr/Ombr.h"

struct OmbrDB {
  int unused;
};

extern "C" OmbrDB* Ombr_DB_Create(void) {
  return static_cast<OmbrDB*>(std::calloc(1, sizeof(OmbrDB)));
}

extern "C" void Ombr_DB_Free(OmbrDB* pDb) {
  std::free(pDb);
}
