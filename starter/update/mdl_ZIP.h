// The unpacking of packed download replies: one QuickLZ block, held as a byte text, through
// our own decoder (platform/quicklz) in place of the compression library.
//
// Decisions of this implementation:
// - The texts are byte texts (std::string, one byte per element), as the download window
//   keeps its replies.
// - A block that the decoder refuses raises its error 321 with the reason, where the library
//   would have handed back whatever it wrote; the download window counts that reply as a
//   failed attempt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vix::starter::mdl_ZIP {

// An unpacked size of this many bytes or more unpacks to an empty text.
inline constexpr uint32_t kUnpackLimit = 20000000;

// The block's unpacked bytes; empty when the header announces kUnpackLimit bytes or more.
std::string UNZIP(std::string_view pPacked);
// The unpacked size the block's header announces; error 321 when the header is cut.
int32_t UNZIPSIZE(std::string_view pPacked);

}  // namespace vix::starter::mdl_ZIP
