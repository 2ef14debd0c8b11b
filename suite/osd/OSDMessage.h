// What travels between the OSD client and the engine: a property list as its text, one
// message a frame (the UTF-8 text and one 0 byte), and the notice kinds of the suite's
// programs with their texts.
//
// A message's COMMAND says what the engine does: "SHOW" puts TEXT on screen for SECONDS
// (0 or less: until the next notice replaces it or HIDE withdraws it) and remembers KIND;
// "HIDE" withdraws the notice on screen when it is of KIND. Other commands change nothing on
// screen; every message still counts as the engine's activity.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Text.h"

namespace vix {

namespace osdmessage {
inline constexpr const char16_t* kCommand = u"COMMAND";
inline constexpr const char16_t* kShow = u"SHOW";
inline constexpr const char16_t* kHide = u"HIDE";
inline constexpr const char16_t* kKind = u"KIND";
inline constexpr const char16_t* kText = u"TEXT";
inline constexpr const char16_t* kSeconds = u"SECONDS";
// The longest frame an engine takes; a longer one ends the connection that sent it.
inline constexpr size_t kMaxFrame = 1 << 20;
}  // namespace osdmessage

// A notice kind the programs name by number: its text and how long it stays when the
// caller passes -1 (0: until withdrawn or replaced).
struct OSDNoticeKind {
  int32_t kind;
  const char16_t* text;
  int32_t defaultSeconds;
};

// Kind 1: an upload is running; kind 2: it is done. Null for any other number.
const OSDNoticeKind* osdNoticeKind(int32_t pKind);

// Cuts one connection's byte stream into frames, as they arrive in pieces of any size.
class OSDFrameReader {
 public:
  enum class Result {
    more,      // every byte taken; a frame may be under way
    overlong,  // a frame reached kMaxFrame bytes without its 0 byte: the stream is unusable
    stopped,   // the frame handler asked to stop; the rest of the bytes is dropped
  };
  // Takes the bytes and hands each completed frame's text (without its 0 byte) to pFrame in
  // order. pFrame returns false when reading must stop, for example because its connection,
  // and with it this reader, is gone: the reader then touches none of its own state again.
  Result feed(std::string_view pBytes, const std::function<bool(const std::string&)>& pFrame);

 private:
  std::string text_;
};

// The message's frame: its property-list text in UTF-8 and the closing 0 byte.
std::string osdFrame(cls_PropertyList& pMessage);
// The message of a frame's text (without the 0 byte); false when it is no UTF-8 text or
// holds no property line.
bool osdReadFrame(std::string_view pText, cls_PropertyList& pcMessage);

// The property's value as text, "" when it is missing or does not convert.
Text osdTextOf(cls_PropertyList& pMessage, const Text& pName);
// The property's value as a whole number, or nothing when it is missing or does not convert.
std::optional<int32_t> osdNumberOf(cls_PropertyList& pMessage, const Text& pName);

}  // namespace vix
