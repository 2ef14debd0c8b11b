#include <bit>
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

// The high bit of every byte of the word that is below 32, exactly (no carry between bytes).
uint64_t controlMask(uint64_t pWord) {
  constexpr uint64_t kHigh = 0x8080808080808080u;
  constexpr uint64_t kLift = 0x6060606060606060u;  // 32 + 0x60 reaches the high bit
  return ~(((pWord & ~kHigh) + kLift) | pWord) & kHigh;
}

// Writes the escape of a byte below 32 and returns the position after it.
uint8_t* escapeByte(uint8_t pByte, uint8_t* pcOut) {
  pcOut[0] = kEscape;
  pcOut[1] = static_cast<uint8_t>(kFirstLetter + (pByte >> 4));
  pcOut[2] = static_cast<uint8_t>(kFirstLetter + (pByte & 15));
  return pcOut + 3;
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
  int32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time while at least eight more follow: then the output has room past
    // this word's part, so whole words may be stored and the surplus is overwritten later.
    for (; i + 16 <= pLength; i += 8) {
      uint64_t word;
      std::memcpy(&word, pInput + i, 8);
      uint64_t controls = controlMask(word);
      if (!controls) {
        std::memcpy(out, &word, 8);
        out += 8;
        continue;
      }
      int32_t start = 0;  // first byte of the word not yet written
      do {
        const int32_t k = std::countr_zero(controls) >> 3;
        const uint64_t rest = word >> (8 * start);
        std::memcpy(out, &rest, 8);
        out = escapeByte(pInput[i + k], out + (k - start));
        start = k + 1;
        controls &= controls - 1;
      } while (controls);
      if (start < 8) {
        const uint64_t rest = word >> (8 * start);
        std::memcpy(out, &rest, 8);
        out += 8 - start;
      }
    }
  }
  for (; i < pLength; ++i) {
    const uint8_t b = pInput[i];
    if (b < 32) {
      out = escapeByte(b, out);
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
