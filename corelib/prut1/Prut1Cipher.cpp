#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "corelib/prut1/Prut1.h"

namespace {

// The cipher's position term K(i) = trunc(kAmplitude * sin(i * kStep) + kOffset), in double
// precision. These three values are part of the stored format: every text ever enciphered
// depends on them, so they never change. The build keeps fast-math and multiply-add
// contraction off for this library, and known-answer tests pin the result.
constexpr double kStep = 0.6180339887498949;
constexpr double kAmplitude = 97.37;
constexpr double kOffset = 59.91;

// Only K(i) mod 256 enters the sum.
uint8_t positionTerm(int32_t pPosition) {
  const double k = std::trunc(kAmplitude * std::sin(static_cast<double>(pPosition) * kStep) + kOffset);
  return static_cast<uint8_t>(static_cast<int32_t>(k));
}

// K(i) depends on i alone, so the terms of the first positions are computed once per process,
// block by block on first need. A block is published with one atomic exchange and never
// changes afterwards, so concurrent callers at most compute the same block twice.
constexpr int32_t kBlockBits = 12;
constexpr int32_t kBlockSize = 1 << kBlockBits;
constexpr int32_t kCachedBlocks = 256;  // positions below 1 MiB
std::atomic<const uint8_t*> gTermBlocks[kCachedBlocks];

// The terms of block `pBlock`, or null when the block lies beyond the cache or no memory is
// left (the caller then computes each term itself).
const uint8_t* termBlock(int32_t pBlock) {
  if (pBlock >= kCachedBlocks) return nullptr;
  const uint8_t* known = gTermBlocks[pBlock].load(std::memory_order_acquire);
  if (known) return known;
  auto* fresh = new (std::nothrow) uint8_t[kBlockSize];
  if (!fresh) return nullptr;
  for (int32_t j = 0; j < kBlockSize; ++j) fresh[j] = positionTerm(pBlock * kBlockSize + j);
  if (gTermBlocks[pBlock].compare_exchange_strong(known, fresh, std::memory_order_acq_rel)) return fresh;
  delete[] fresh;
  return known;
}

// One step of either direction. The part of the sum that depends on the previous plain byte
// p (2 * p and the key byte at 2 * p mod m) is looked up in a table made once per call, so
// the loop needs no division and a deciphered byte feeds the next one through one look-up.
struct CipherState {
  const uint8_t* key;
  int32_t keyLength;
  int32_t keyIndex = 0;  // i mod m
  uint8_t prevTerm = 0;  // for p = 0 before the first byte
  uint8_t prevTerms[256];

  CipherState(const uint8_t* pKey, int32_t pKeyLength) : key(pKey), keyLength(pKeyLength) {
    for (int32_t p = 0; p < 256; ++p) prevTerms[p] = static_cast<uint8_t>(2 * p + pKey[(2 * p) % pKeyLength]);
    prevTerm = prevTerms[0];
  }
  uint8_t mask(uint8_t pTerm) {
    const auto sum = static_cast<uint8_t>(prevTerm + key[keyIndex] + pTerm);
    if (++keyIndex == keyLength) keyIndex = 0;
    return sum;
  }
  uint8_t encode(uint8_t pPlain, uint8_t pTerm) {
    const auto c = static_cast<uint8_t>(pPlain + mask(pTerm));
    prevTerm = prevTerms[pPlain];
    return c;
  }
  uint8_t decode(uint8_t pCipher, uint8_t pTerm) {
    const auto p = static_cast<uint8_t>(pCipher - mask(pTerm));
    prevTerm = prevTerms[p];
    return p;
  }
};

template <bool Decode>
void cipher(const uint8_t* pInput, uint8_t* pcOutput, int32_t pLength, const uint8_t* pKey,
            int32_t pKeyLength) {
  if (!pInput || !pcOutput || pLength <= 0 || !pKey || pKeyLength <= 0) return;
  CipherState state(pKey, pKeyLength);
  for (int32_t i = 0; i < pLength;) {
    const int32_t block = i >> kBlockBits;
    const int32_t end = i + std::min(pLength - i, kBlockSize - (i & (kBlockSize - 1)));
    const uint8_t* terms = termBlock(block);
    for (; i < end; ++i) {
      const uint8_t term = terms ? terms[i & (kBlockSize - 1)] : positionTerm(i);
      pcOutput[i] = Decode ? state.decode(pInput[i], term) : state.encode(pInput[i], term);
    }
  }
}

}  // namespace

extern "C" {

void Code_Code(const uint8_t* pInput, uint8_t* pcOutput, int32_t pLength, const uint8_t* pKey,
               int32_t pKeyLength) {
  cipher<false>(pInput, pcOutput, pLength, pKey, pKeyLength);
}

void Code_Decode(const uint8_t* pInput, uint8_t* pcOutput, int32_t pLength, const uint8_t* pKey,
                 int32_t pKeyLength) {
  cipher<true>(pInput, pcOutput, pLength, pKey, pKeyLength);
}

}  // extern "C"
