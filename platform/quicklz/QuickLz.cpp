#include "platform/quicklz/QuickLz.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/runtime/Error.h"

namespace vix::quicklz {

namespace {

constexpr const char* kSource = "QUICKLZ";

// The densest items are a match of 255 bytes from 3 body bytes (levels 1 and 2) and one of
// 258 bytes from 4 (level 3); no body yields more bytes than this per byte of its own.
constexpr uint64_t kMaxGrowth = 85;

// The packer pads the body of a tiny block to this many bytes with bytes it never writes; in
// a longer body every byte belongs to the data.
constexpr size_t kPaddedBody = 9;

// Literal runs and long matches are copied in whole chunks while the output has room for
// them; what a chunk writes beyond the item is overwritten by the items that follow.
constexpr size_t kChunk = 16;

[[noreturn]] void refuse(const std::string& pWhy) {
  raise(kRefused, kSource, "Invalid QuickLZ block: " + pWhy);
}

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// The packers hash the three bytes at a position, each level in its own way; both tables below
// are filled in the same order as the packer filled its own, so a match's slot names the same
// position here.
uint32_t bytesAt(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

constexpr uint32_t kEmpty = 0xFFFFFFFF;  // never a position: sizes stay below 2^32

// Level 1: one slot per hash, the latest position with it.
struct LatestTable {
  uint32_t slot[4096];
  LatestTable() { std::fill(std::begin(slot), std::end(slot), kEmpty); }
  void insert(const uint8_t* pOut, uint32_t pPos) {
    const uint32_t v = bytesAt(pOut + pPos);
    slot[((v >> 12) ^ v) & 4095] = pPos;
  }
};

// Level 2: four slots per hash, overwritten in turn.
struct RingTable {
  uint32_t slot[2048][4];
  uint8_t next[2048] = {};
  RingTable() { std::fill(&slot[0][0], &slot[0][0] + 2048 * 4, kEmpty); }
  void insert(const uint8_t* pOut, uint32_t pPos) {
    const uint32_t v = bytesAt(pOut + pPos);
    const uint32_t h = ((v >> 9) ^ (v >> 13) ^ v) & 2047;
    slot[h][next[h]++ & 3] = pPos;
  }
};

struct NoTable {};

// Copies a match forward byte by byte in effect, so a source that overlaps its own copy
// repeats (a distance of 1 repeats one byte).
inline void copyMatch(uint8_t* pOut, size_t pPos, size_t pFrom, size_t pLength, size_t pSize) {
  uint8_t* d = pOut + pPos;
  const uint8_t* s = pOut + pFrom;
  const size_t distance = pPos - pFrom;
  if (distance >= kChunk && pSize - pPos >= pLength + kChunk) {
    for (size_t i = 0; i < pLength; i += kChunk) std::memcpy(d + i, s + i, kChunk);
  } else if (distance >= pLength) {
    std::memcpy(d, s, pLength);
  } else {
    for (size_t i = 0; i < pLength; ++i) d[i] = s[i];
  }
}

// Unpacks the body into pOut and returns how many body bytes the data took.
template <int kLevel>
size_t unpackBody(const uint8_t* pSrc, const uint8_t* const pEnd, uint8_t* const pOut, const size_t pSize) {
  using Table =
      std::conditional_t<kLevel == 1, LatestTable, std::conditional_t<kLevel == 2, RingTable, NoTable>>;
  const uint8_t* const begin = pSrc;
  auto table = std::make_unique<Table>();
  size_t pos = 0;
  size_t hashed = 0;  // the first position the table has not taken yet
  uint32_t control = 1;
  while (pos < pSize) {
    if (control == 1) {
      if (pEnd - pSrc < 4) {
        refuse("control word cut off at body byte " + std::to_string(pSrc - begin) + " with " +
               std::to_string(pSize - pos) + " bytes still to come");
      }
      control = load32(pSrc);
      if (!(control & 0x80000000u)) {
        refuse("control word at body byte " + std::to_string(pSrc - begin) + " has no end bit");
      }
      pSrc += 4;
    }
    if (!(control & 1)) {
      // Literals up to the next match bit or the word's end bit.
      const size_t run = std::min<size_t>(std::countr_zero(control), pSize - pos);
      const size_t left = size_t(pEnd - pSrc);
      if (left < run) {
        refuse("literals cut off at body byte " + std::to_string(pSrc - begin) + " with " +
               std::to_string(pSize - pos) + " bytes still to come");
      }
      if (left >= 2 * kChunk && pSize - pos >= 2 * kChunk) {
        std::memcpy(pOut + pos, pSrc, 2 * kChunk);
      } else {
        std::memcpy(pOut + pos, pSrc, run);
      }
      pSrc += run;
      pos += run;
      control >>= run;
      if constexpr (kLevel <= 2) {
        while (hashed + 3 <= pos) table->insert(pOut, uint32_t(hashed++));
      }
      continue;
    }
    control >>= 1;
    const size_t left = size_t(pEnd - pSrc);
    uint32_t fetch = 0;
    if (left >= 4) {
      fetch = load32(pSrc);
    } else {
      for (size_t i = 0; i < left; ++i) fetch |= uint32_t(pSrc[i]) << (8 * i);
    }
    size_t length = 0, token = 0, from = 0;
    if constexpr (kLevel == 1) {
      if (fetch & 0xF) {
        length = (fetch & 0xF) + 2;
        token = 2;
      } else {
        length = (fetch >> 16) & 0xFF;
        token = 3;
      }
      from = table->slot[(fetch >> 4) & 0xFFF];
    } else if constexpr (kLevel == 2) {
      if (fetch & 0x1C) {
        length = ((fetch >> 2) & 7) + 2;
        token = 2;
      } else {
        length = (fetch >> 16) & 0xFF;
        token = 3;
      }
      from = table->slot[(fetch >> 5) & 0x7FF][fetch & 3];
    } else {
      size_t distance;
      if ((fetch & 3) == 0) {
        distance = (fetch & 0xFF) >> 2;
        length = 3;
        token = 1;
      } else if ((fetch & 2) == 0) {
        distance = (fetch & 0xFFFF) >> 2;
        length = 3;
        token = 2;
      } else if ((fetch & 1) == 0) {
        distance = (fetch & 0xFFFF) >> 6;
        length = ((fetch >> 2) & 15) + 3;
        token = 2;
      } else if ((fetch & 127) != 3) {
        distance = (fetch >> 7) & 0x1FFFF;
        length = ((fetch >> 2) & 0x1F) + 2;
        token = 3;
      } else {
        distance = fetch >> 15;
        length = ((fetch >> 7) & 255) + 3;
        token = 4;
      }
      if (token <= left && (distance == 0 || distance > pos)) {
        refuse("match at output byte " + std::to_string(pos) + " reaches " + std::to_string(distance) +
               " bytes back, before the start of the output");
      }
      from = pos - distance;
    }
    if (token > left) refuse("match cut off at body byte " + std::to_string(pSrc - begin));
    if constexpr (kLevel <= 2) {
      if (from == kEmpty) {
        refuse("match at output byte " + std::to_string(pos) +
               " names a slot that holds no position yet, before the start of the output");
      }
    }
    if (length < 3)
      refuse("match of " + std::to_string(length) + " bytes at output byte " + std::to_string(pos));
    if (length > pSize - pos) {
      refuse("match of " + std::to_string(length) + " bytes at output byte " + std::to_string(pos) +
             " copies past the announced size of " + std::to_string(pSize));
    }
    pSrc += token;
    copyMatch(pOut, pos, from, length, pSize);
    if constexpr (kLevel <= 2) {
      // The packer takes the match's start and the literals before it, never the inside.
      while (hashed <= pos) table->insert(pOut, uint32_t(hashed++));
      hashed = pos + length;
    }
    pos += length;
  }
  return size_t(pSrc - begin);
}

}  // namespace

Header readHeader(std::string_view pBlock) {
  if (pBlock.empty()) refuse("no header, the input is empty");
  const auto* p = reinterpret_cast<const uint8_t*>(pBlock.data());
  Header h;
  h.packed = p[0] & 0x01;
  h.headerSize = (p[0] & 0x02) ? 9 : 3;
  h.level = (p[0] >> 2) & 3;
  if (pBlock.size() < h.headerSize) {
    refuse("header of " + std::to_string(h.headerSize) + " bytes is longer than the " +
           std::to_string(pBlock.size()) + " bytes given");
  }
  if (h.headerSize == 9) {
    h.blockSize = load32(p + 1);
    h.unpackedSize = load32(p + 5);
  } else {
    h.blockSize = p[1];
    h.unpackedSize = p[2];
  }
  return h;
}

std::string unpack(std::string_view pBlock) {
  const Header h = readHeader(pBlock);
  if (h.blockSize < h.headerSize) {
    refuse("block size " + std::to_string(h.blockSize) + " is smaller than its header of " +
           std::to_string(h.headerSize) + " bytes");
  }
  if (h.blockSize > pBlock.size()) {
    refuse("block size " + std::to_string(h.blockSize) + " is beyond the " + std::to_string(pBlock.size()) +
           " bytes given");
  }
  const std::string_view body = pBlock.substr(h.headerSize, h.blockSize - h.headerSize);
  if (!h.packed) {
    if (body.size() != h.unpackedSize) {
      refuse("stored body of " + std::to_string(body.size()) + " bytes, but the header announces " +
             std::to_string(h.unpackedSize));
    }
    return std::string(body);
  }
  if (h.level == 0) refuse("level bits 0 on a packed block");
  if (h.unpackedSize > kMaxGrowth * body.size()) {
    refuse("unpacked size " + std::to_string(h.unpackedSize) + " cannot come from a body of " +
           std::to_string(body.size()) + " bytes");
  }
  std::string out(h.unpackedSize, '\0');
  const auto* src = reinterpret_cast<const uint8_t*>(body.data());
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  size_t used;
  switch (h.level) {
    case 1:
      used = unpackBody<1>(src, src + body.size(), dst, out.size());
      break;
    case 2:
      used = unpackBody<2>(src, src + body.size(), dst, out.size());
      break;
    default:
      used = unpackBody<3>(src, src + body.size(), dst, out.size());
      break;
  }
  if (used < body.size() && body.size() > kPaddedBody) {
    refuse(std::to_string(body.size() - used) + " bytes of the block follow the data of " +
           std::to_string(h.unpackedSize) + " bytes that the header announces");
  }
  return out;
}

}  // namespace vix::quicklz
