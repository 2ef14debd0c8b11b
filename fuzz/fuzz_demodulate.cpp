// PRUT1's demodulation on any bytes: the length function and the writer must agree, the
// writer must stay inside the buffer sized by the length, and modulation must come back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "corelib/prut1/Prut1.h"

namespace {

// Exactly n bytes on the heap, so that the sanitizer reports the first byte written past them.
std::unique_ptr<uint8_t[]> buffer(int32_t n) {
  return std::make_unique<uint8_t[]>(static_cast<size_t>(n));
}

void check(bool pCondition) {
  if (!pCondition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
  if (pSize > (1u << 20)) return 0;
  const auto n = static_cast<int32_t>(pSize);

  const int32_t length = Code_Demodulate_Len(pData, n);
  check(length >= 0 && length <= n);
  auto plain = buffer(length);
  Code_Demodulate(pData, n, plain.get());

  // Every input modulates into escapes only and demodulates back to itself.
  const int32_t modulatedLength = Code_Modulate_Len(pData, n);
  int32_t controls = 0;
  for (int32_t i = 0; i < n; ++i) controls += pData[i] < 32;
  check(modulatedLength == n + 2 * controls);
  auto modulated = buffer(modulatedLength);
  Code_Modulate(pData, n, modulated.get());
  for (int32_t i = 0; i < modulatedLength; ++i) check(modulated[i] >= 32 || modulated[i] == 31);
  check(Code_Demodulate_Len(modulated.get(), modulatedLength) == n);
  auto back = buffer(n);
  Code_Demodulate(modulated.get(), modulatedLength, back.get());
  check(n == 0 || std::memcmp(back.get(), pData, pSize) == 0);

  // The cipher on the same bytes, keyed by their first few bytes, comes back too.
  if (n > 0) {
    const int32_t keyLength = 1 + pData[0] % 8 < n ? 1 + pData[0] % 8 : n;
    auto cipher = buffer(n);
    Code_Code(pData, cipher.get(), n, pData, keyLength);
    auto deciphered = buffer(n);
    Code_Decode(cipher.get(), deciphered.get(), n, pData, keyLength);
    check(std::memcmp(deciphered.get(), pData, pSize) == 0);
  }
  return 0;
}
