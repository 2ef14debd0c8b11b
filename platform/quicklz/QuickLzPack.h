// Our own packer of QuickLZ blocks, the counterpart of QuickLz.h: one block from a whole input,
// at level 1 (fast, hash slots) or level 3 (denser, distances), that any decoder of the format
// unpacks alone.
//
// The block is written as the format's packers write it: the 3-byte header for inputs below
// 216 bytes, the 9-byte one above; the flag byte with bit 6 set and streaming bits 0; the input
// stored unchanged (bit 0 clear) when packing would not make it smaller; a packed body of at
// least 9 bytes; and the last bytes of the input always as literals, since the format's fast
// decoders read whole words ahead and count on the block ending in literals. At level 1 the
// hash table is kept exactly as the decoder keeps it, so every slot a match names holds the
// position the packer meant.
#pragma once

#include <string>
#include <string_view>

namespace vix::quicklz {

// pLevel is 1 or 3; any other level raises error 5. An empty input gives a stored block of
// no bytes (the format's own packers refuse to write one).
std::string pack(std::string_view pData, int pLevel);

}  // namespace vix::quicklz
