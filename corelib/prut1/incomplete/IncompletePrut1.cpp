// A stand-in PRUT1 for the tests of a missing export: it has the modulation length and
// nothing else, so a caller gets past loading and the first look-up and then finds a gap.
#include "corelib/prut1/Prut1.h"

extern "C" int32_t Code_Modulate_Len(const uint8_t* pInput, int32_t pLength) {
  int32_t length = 0;
  for (int32_t i = 0; i < pLength; ++i) length += pInput[i] < 32 ? 3 : 1;
  return length;
}
