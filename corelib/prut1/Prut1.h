// PRUT1, the support library that does the byte work of the text codec: modulation of
// control characters and the additive stream cipher. Plain C exports, nothing else visible.
//
// Every function works only on the buffers it is given and keeps no state between calls,
// so it is reentrant. The caller owns every buffer: it asks a length function for the size
// of a result and passes an output buffer of exactly that many bytes. Lengths are 32-bit
// signed; a length of 0 or below writes nothing and makes a length function return 0.
// (The original library used the Windows standard calling convention; on this platform the
// C calling convention of the machine takes its place.)
#pragma once

#include <cstdint>

#define PRUT1_EXPORT __attribute__((visibility("default")))

extern "C" {

// Length of the modulated form: the input length plus 2 for every byte below 32. Returns -1
// when that length does not fit in 32 bits, so that a caller never sizes a buffer too small.
PRUT1_EXPORT int32_t Code_Modulate_Len(const uint8_t* pInput, int32_t pLength);
// Writes every byte below 32 as 31 and two letters "A".."B" and "A".."P"; others as they are.
PRUT1_EXPORT void Code_Modulate(const uint8_t* pInput, int32_t pLength, uint8_t* pcOutput);

// The number of bytes that Code_Demodulate writes for the same input. Both walk the input
// the same bounded way: a byte 31 with fewer than two bytes after it is not an escape, and
// it and whatever follows it are written as they stand.
PRUT1_EXPORT int32_t Code_Demodulate_Len(const uint8_t* pInput, int32_t pLength);
PRUT1_EXPORT void Code_Demodulate(const uint8_t* pInput, int32_t pLength, uint8_t* pcOutput);

// The cipher; input and output have pLength bytes. The key must have at least one byte; with
// an empty key (or none) nothing is written.
PRUT1_EXPORT void Code_Code(const uint8_t* pInput, uint8_t* pcOutput, int32_t pLength, const uint8_t* pKey,
                            int32_t pKeyLength);
PRUT1_EXPORT void Code_Decode(const uint8_t* pInput, uint8_t* pcOutput, int32_t pLength, const uint8_t* pKey,
                              int32_t pKeyLength);

}  // extern "C"

// The types of the exports, for callers that look them up by name.
namespace prut1 {
using ModulateLenFn = decltype(&Code_Modulate_Len);
using ModulateFn = decltype(&Code_Modulate);
using DemodulateLenFn = decltype(&Code_Demodulate_Len);
using DemodulateFn = decltype(&Code_Demodulate);
using CodeFn = decltype(&Code_Code);
using DecodeFn = decltype(&Code_Decode);
}  // namespace prut1
