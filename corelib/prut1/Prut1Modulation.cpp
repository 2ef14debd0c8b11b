#include <cstddef>
#include <cstring>

#include "corelib/prut1/Prut1.h"

namespace {

constexpr uint8_t kEscape = 31;
constexpr uint8_t kFirstLetter = 65;  // "A"

// The one walk over a modulated input that both demodulation exports share, so that the
// length function and the writer can never disagree about malformed input. `Sink` receives
// runs of bytes that stand for themselves and single decoded bytes.
template <class Sink>
void walkModulated(const uint8_t* pInput, int32_t pLength, Sink& prSink) {
  if (!pInput || pLength <= 0) return;
  const uint8_t* at = pInput;
  const uint8_t* const end = pInput + pLength;
  while (at < end) {
    const auto* escape = static_cast<const uint8_t*>(std::memchr(at, kEscape, static_cast<size_t>(end - at)));
    if (!escape) {
      prSink.run(at, end - at);
      return;
    }
    prSink.run(at, escape - at);
    if (end - escape < 3) {
      prSink.run(escape, end - escape);
      return;
    }
    prSink.byte(static_cast<uint8_t>((escape[1] - kFirstLetter) * 16 + (escape[2] - kFirstLetter)));
    at = escape + 3;
  }
}

struct CountingSink {
  int32_t count = 0;
  void run(const uint8_t*, std::ptrdiff_t pSize) { count += static_cast<int32_t>(pSize); }
  void byte(uint8_t) { ++count; }
};

struct WritingSink {
  uint8_t* out;
  void run(const uint8_t* pFrom, std::ptrdiff_t pSize) {
    if (pSize > 0) std::memcpy(out, pFrom, static_cast<size_t>(pSize));
    out += pSize;
  }
  void byte(uint8_t pValue) { *out++ = pValue; }
};

}  // namespace

extern "C" {

int32_t Code_Modulate_Len(const uint8_t* pInput, int32_t pLength) {
  if (!pInput || pLength <= 0) return 0;
  int64_t controls = 0;
  for (int32_t i = 0; i < pLength; ++i) controls += pInput[i] < 32;
  const int64_t length = pLength + 2 * controls;
  return length > INT32_MAX ? -1 : static_cast<int32_t>(length);
}

void Code_Modulate(const uint8_t* pInput, int32_t pLength, uint8_t* pcOutput) {
  if (!pInput || !pcOutput || pLength <= 0) return;
  uint8_t* out = pcOutput;
  for (int32_t i = 0; i < pLength; ++i) {
    const uint8_t b = pInput[i];
    if (b < 32) {
      out[0] = kEscape;
      out[1] = static_cast<uint8_t>(kFirstLetter + (b >> 4));
      out[2] = static_cast<uint8_t>(kFirstLetter + (b & 15));
      out += 3;
    } else {
      *out++ = b;
    }
  }
}

int32_t Code_Demodulate_Len(const uint8_t* pInput, int32_t pLength) {
  CountingSink sink;
  walkModulated(pInput, pLength, sink);
  return sink.count;
}

void Code_Demodulate(const uint8_t* pInput, int32_t pLength, uint8_t* pcOutput) {
  if (!pcOutput) return;
  WritingSink sink{pcOutput};
  walkModulated(pInput, pLength, sink);
}

}  // extern "C"
