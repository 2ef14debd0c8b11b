#include "platform/quicklz/QuickLzPack.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/runtime/Error.h"

namespace vix::quicklz {

namespace {

// The last bytes of every input are literals (see the header).
constexpr size_t kTail = 10;
// The packers never write a packed body shorter than this.
constexpr size_t kMinBody = 9;
// Inputs below this size get the 3-byte header, whose sizes are single bytes.
constexpr size_t kShortHeaderBelow = 216;
constexpr uint32_t kEmpty = 0xFFFFFFFF;
constexpr uint32_t kEndBit = 0x80000000u;
constexpr unsigned kItemsPerWord = 31;
// What a packer returns when it gives up: the input is stored then.
constexpr size_t kNoGain = SIZE_MAX;

// A packer that has gained nothing by the middle of the input gives up, as random or packed data
// would not gain in the second half either; looked at every 1024 literals.
inline bool noGain(size_t pPos, size_t pSize, size_t pWritten) {
  return (pPos & 1023) == 0 && pPos > pSize / 2 && pWritten >= pPos;
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline void store32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// The three bytes at p; the packers hash only where the literal tail keeps a fourth readable.
inline uint32_t load3(const uint8_t* p) {
  return load32(p) & 0xFFFFFF;
}

inline uint32_t hashLevel1(uint32_t v) {
  return ((v >> 12) ^ v) & 4095;
}

// The body's control words: each announces the next 31 items, its bit set for a match. A word's
// place is kept free before its first item and filled once its items are known.
class Items {
 public:
  explicit Items(uint8_t* pBody) : out(pBody) {}

  uint8_t* out;

  // Makes room for the control word when the next item opens one.
  inline void begin() {
    if (count_ == 0) {
      word_ = out;
      out += 4;
    }
  }
  inline void end(uint32_t pMatch) {
    bits_ |= pMatch << count_;
    if (++count_ == kItemsPerWord) {
      store32(word_, bits_ | kEndBit);
      bits_ = 0;
      count_ = 0;
    }
  }
  inline void literal(uint8_t pByte) {
    begin();
    *out++ = pByte;
    end(0);
  }
  // A token of pSize bytes, the low ones of pToken.
  inline void match(uint32_t pToken, size_t pSize) {
    begin();
    for (size_t i = 0; i < pSize; ++i) *out++ = uint8_t(pToken >> (8 * i));
    end(1);
  }
  // Fills the last word; the bits above its items stay clear (the decoder stops at the size).
  void finish() {
    if (count_ > 0) store32(word_, bits_ | kEndBit);
    count_ = 0;
  }

 private:
  uint8_t* word_ = nullptr;
  uint32_t bits_ = 0;
  unsigned count_ = 0;
};

// Level 1: a match names the hash slot of its source's first three bytes. The slots hold what
// the decoder's table holds at that moment: after literals the positions whose three bytes are
// complete, after a match its start and the literals before it, never a match's inside.
size_t packLevel1(const uint8_t* pIn, size_t pSize, uint8_t* pBody) {
  uint32_t table[4096];
  std::fill(std::begin(table), std::end(table), kEmpty);
  // Every position the table takes was looked up before, at most three positions back: its
  // hash is kept from then.
  uint32_t recent[4];
  Items items(pBody);
  const size_t end = pSize > kTail ? pSize - kTail : 0;
  size_t pos = 0;
  size_t hashed = 0;  // the first position the table has not taken yet
  while (pos + 3 <= end) {
    if (hashed + 3 <= pos) {
      table[recent[hashed & 3]] = uint32_t(hashed);
      ++hashed;
    }
    const uint32_t v = load3(pIn + pos);
    const uint32_t h = hashLevel1(v);
    recent[pos & 3] = h;
    const uint32_t from = table[h];
    if (from != kEmpty && load3(pIn + from) == v) {
      const size_t most = std::min<size_t>(255, end - pos);
      size_t length = 3;
      while (length < most && pIn[from + length] == pIn[pos + length]) ++length;
      if (length <= 17) {
        items.match(h << 4 | uint32_t(length - 2), 2);
      } else {
        items.match(uint32_t(length) << 16 | h << 4, 3);
      }
      for (; hashed <= pos; ++hashed) table[recent[hashed & 3]] = uint32_t(hashed);
      hashed = pos + length;
      pos += length;
    } else {
      items.literal(pIn[pos++]);
      if (noGain(pos, pSize, size_t(items.out - pBody))) return kNoGain;
    }
  }
  while (pos < pSize) items.literal(pIn[pos++]);
  items.finish();
  return size_t(items.out - pBody);
}

// Level 3: a match names its source by distance, so any earlier position may serve; each hash
// keeps its latest 16 positions, and the longest match among them wins.
constexpr size_t kChain = 16;
constexpr size_t kMaxDistance = 131071;
constexpr size_t kMaxLength3 = 258;

struct Chains {
  uint32_t slot[4096][kChain];
  uint8_t next[4096] = {};
  Chains() { std::fill(&slot[0][0], &slot[0][0] + 4096 * kChain, kEmpty); }
  void insert(const uint8_t* pIn, size_t pPos) {
    const uint32_t h = hashLevel1(load3(pIn + pPos));
    slot[h][next[h]++ % kChain] = uint32_t(pPos);
  }
};

// The shortest token for a match of pLength bytes pDistance back, or 0 bytes when none is
// shorter than the literals it replaces.
size_t tokenLevel3(size_t pDistance, size_t pLength, uint32_t& rToken) {
  if (pLength == 3 && pDistance <= 63) {
    rToken = uint32_t(pDistance << 2);
    return 1;
  }
  if (pLength == 3 && pDistance <= 16383) {
    rToken = uint32_t(pDistance << 2 | 1);
    return 2;
  }
  if (pLength == 3) return 0;
  if (pLength <= 18 && pDistance <= 1023) {
    rToken = uint32_t(pDistance << 6 | (pLength - 3) << 2 | 2);
    return 2;
  }
  if (pLength <= 33) {
    rToken = uint32_t(pDistance << 7 | (pLength - 2) << 2 | 3);
    return 3;
  }
  rToken = uint32_t(pDistance << 15 | (pLength - 3) << 7 | 3);
  return 4;
}

size_t packLevel3(const uint8_t* pIn, size_t pSize, uint8_t* pBody) {
  auto chains = std::make_unique<Chains>();
  Items items(pBody);
  const size_t end = pSize > kTail ? pSize - kTail : 0;
  size_t pos = 0;
  while (pos + 3 <= end) {
    const uint32_t v = load3(pIn + pos);
    const uint32_t h = hashLevel1(v);
    const size_t most = std::min(kMaxLength3, end - pos);
    size_t bestLength = 0, bestDistance = 0;
    for (size_t i = 0; i < kChain; ++i) {
      const uint32_t from = chains->slot[h][i];
      if (from == kEmpty || pos - from > kMaxDistance || load3(pIn + from) != v) continue;
      size_t length = 3;
      while (length < most && pIn[from + length] == pIn[pos + length]) ++length;
      if (length > bestLength || (length == bestLength && pos - from < bestDistance)) {
        bestLength = length;
        bestDistance = pos - from;
      }
    }
    uint32_t token = 0;
    const size_t tokenSize = bestLength >= 3 ? tokenLevel3(bestDistance, bestLength, token) : 0;
    if (tokenSize > 0) {
      items.match(token, tokenSize);
      for (size_t p = pos; p < pos + bestLength; ++p) chains->insert(pIn, p);
      pos += bestLength;
    } else {
      chains->insert(pIn, pos);
      items.literal(pIn[pos++]);
      if (noGain(pos, pSize, size_t(items.out - pBody))) return kNoGain;
    }
  }
  while (pos < pSize) items.literal(pIn[pos++]);
  items.finish();
  return size_t(items.out - pBody);
}

}  // namespace

std::string pack(std::string_view pData, int pLevel) {
  if (pLevel != 1 && pLevel != 3) {
    raise(5, "QUICKLZ", "QuickLZ packs at level 1 or 3, not " + std::to_string(pLevel));
  }
  const size_t n = pData.size();
  const size_t headerSize = n < kShortHeaderBelow ? 3 : 9;
  if (n > 0xFFFFFFFFu - 9 - 4 * (n / kItemsPerWord + 1)) {
    raise(5, "QUICKLZ", "a QuickLZ block holds less than 4 GiB");
  }
  // No item is longer than the literals it stands for, and one control word comes per 31 items.
  std::string out(headerSize + std::max(kMinBody, n + 4 * (n / kItemsPerWord + 1)), '\0');
  auto* const body = reinterpret_cast<uint8_t*>(out.data()) + headerSize;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(pData.data());
  size_t bodySize = 0;
  if (n > 0) {
    if (n <= kTail + 3) {
      // Too short for any match: literals only, no table.
      Items items(body);
      for (size_t i = 0; i < n; ++i) items.literal(in[i]);
      items.finish();
      bodySize = size_t(items.out - body);
    } else {
      bodySize = pLevel == 1 ? packLevel1(in, n, body) : packLevel3(in, n, body);
    }
    if (bodySize != kNoGain) bodySize = std::max(bodySize, kMinBody);
  }
  const bool packed = n > 0 && bodySize < n;
  if (!packed) {
    bodySize = n;
    if (n > 0) std::memcpy(body, in, n);
  }
  out.resize(headerSize + bodySize);
  const uint32_t blockSize = uint32_t(out.size());
  out[0] = char(0x40 | pLevel << 2 | (headerSize == 9 ? 2 : 0) | (packed ? 1 : 0));
  if (headerSize == 9) {
    store32(reinterpret_cast<uint8_t*>(out.data()) + 1, blockSize);
    store32(reinterpret_cast<uint8_t*>(out.data()) + 5, uint32_t(n));
  } else {
    out[1] = char(blockSize);
    out[2] = char(n);
  }
  return out;
}

}  // namespace vix::quicklz
