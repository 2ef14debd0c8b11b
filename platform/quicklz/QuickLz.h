// Our own decoder for QuickLZ blocks, the packed form of download replies ("ZIP!" and one block):
// the header's sizes read on their own, and a whole block unpacked to its bytes.
//
// A block is a header of 3 or 9 bytes and a body. The first byte holds the flags: bit 0 set
// means the body is packed (else it is the data stored unchanged), bit 1 set means the 9-byte
// header, bits 2-3 the compression level (1, 2 or 3), which chooses how the body is read. The
// short header then holds the block size (header included) and the unpacked size in one byte
// each, the long one in four bytes each, little-endian. The streaming bits (4-5) and the two fixed
// bits (6, 7) are not looked at, as the original library did not look at them: a block packed
// first after a fresh start unpacks alone whatever its streaming setting. A later block of a
// stream leans on its predecessors' data and cannot be unpacked alone; where it names data
// before its own start it is refused.
//
// The packed body is a sequence of 32-bit little-endian control words, each followed by the
// items it announces: its bits, from the lowest, say literal (0) or match (1), and its highest
// set bit ends it. Levels 1 and 2 name a match's source by a hash table slot that the decoder
// keeps exactly as the packer kept it; level 3 names it by its distance back.
//
// Every field is checked against what really follows: a header longer than the input, a block
// size beyond the input or below its header, an unpacked size that the body could not produce,
// a control word without its end bit, a cut control word or item, a match before the start of
// the output or to an empty slot, a match shorter than 3 bytes, a copy past the announced size,
// a stored body of another length and data that ends before the announced size all refuse the
// block with error 321 and a reason; nothing is handed out then.
//
// Bytes of the block left over once the announced size is reached mean that the header
// understates the data, and refuse it too; only a body of at most 9 bytes may have some,
// because the packer pads tiny blocks to that size with bytes it never writes. Bytes after the
// block (beyond its block size) are not looked at, as the original library did not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vix::quicklz {

inline constexpr int kRefused = 321;  // the runtime's "Invalid file format"

struct Header {
  bool packed = false;      // false: the body is the data stored unchanged
  int level = 0;            // the level bits, 0 to 3 (0 is refused when unpacking)
  uint32_t headerSize = 0;  // 3 or 9
  uint32_t blockSize = 0;   // header included
  uint32_t unpackedSize = 0;
};

// Raises error 321 when the input is shorter than the header its flags announce.
Header readHeader(std::string_view pBlock);

// The unpacked bytes of the block at the start of pBlock; raises error 321 with the reason
// when the block is damaged.
std::string unpack(std::string_view pBlock);

}  // namespace vix::quicklz
