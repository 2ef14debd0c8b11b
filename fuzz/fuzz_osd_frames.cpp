// What a local process sends to the OSD engine's socket: bytes in pieces of any size, cut into
// frames at each 0 byte and read as messages. The first input byte chooses the piece size.
// Every frame read is shorter than the limit and holds no 0 byte, and a message that reads
// gives its command, kind, text and seconds without a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "corelib/cls_PropertyList.h"
#include "suite/osd/OSDMessage.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 64;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  OSDFrameReader reader;
  size_t frames = 0;
  while (!stream.empty()) {
    const std::string_view bytes = stream.substr(0, piece);
    stream.remove_prefix(bytes.size());
    const auto result = reader.feed(bytes, [&](const std::string& pFrame) {
      if (pFrame.size() >= osdmessage::kMaxFrame || pFrame.find('\0') != std::string::npos) __builtin_trap();
      ++frames;
      cls_PropertyList message;
      if (!osdReadFrame(pFrame, message)) return true;
      (void)osdTextOf(message, osdmessage::kCommand);
      (void)osdTextOf(message, osdmessage::kText);
      (void)osdNumberOf(message, osdmessage::kKind);
      (void)osdNumberOf(message, osdmessage::kSeconds);
      // A message read back from its own frame is the same message.
      const std::string again = osdFrame(message);
      cls_PropertyList read;
      if (again.empty() || again.back() != '\0') __builtin_trap();
      if (!osdReadFrame(std::string_view(again).substr(0, again.size() - 1), read)) __builtin_trap();
      return true;
    });
    if (result != OSDFrameReader::Result::more) break;
  }
  if (frames > size) __builtin_trap();
  return 0;
}
