/*
 * Implements the OSD wire format and its helpers. osdFrame turns a property list into UTF-8 text
 * with a closing 0 byte, OSDFrameReader::feed splits a connection's byte stream back at those 0
 * bytes, and osdReadFrame parses each frame's text into a property list. osdTextOf and osdNumberOf
 * read single properties, turning missing or unconvertible values into empty results instead of
 * errors, and osdNoticeKind looks kinds up in a fixed table.
 */
#include "suite/osd/OSDMessage.h"

#include <QString>

#include "platform/runtime/Error.h"
#include "suite/core/CoreLists.h"

namespace vix {

namespace {

// The third field is the duration used when the caller passes -1: kind 1 stays until withdrawn or
// replaced, kind 2 for 3 seconds.
const OSDNoticeKind kKinds[] = {
    {1, u"Bildschirm wird gesendet \u2026", 0},
    {2, u"Bildschirm gesendet", 3},
};

}  // namespace

const OSDNoticeKind* osdNoticeKind(int32_t pKind) {
  for (const OSDNoticeKind& kind : kKinds) {
    if (kind.kind == pKind) return &kind;
  }
  return nullptr;
}

std::string osdFrame(cls_PropertyList& pMessage) {
  std::string frame = toUtf8(propertyListText(pMessage));
  // The 0 byte closes the frame; feed cuts the stream at exactly this byte.
  frame.push_back('\0');
  return frame;
}

OSDFrameReader::Result OSDFrameReader::feed(std::string_view pBytes,
                                            const std::function<bool(const std::string&)>& pFrame) {
  while (!pBytes.empty()) {
    const size_t zero = pBytes.find('\0');
    // take counts the bytes up to the next 0, or all of them when the frame's end has not arrived
    // yet.
    const size_t take = zero == std::string_view::npos ? pBytes.size() : zero;
    // The limit counts what is already held: with 1048570 bytes held and 6 more arriving, 1048576
    // reaches kMaxFrame and is refused, so a frame's text can be at most 1048575 bytes.
    if (text_.size() + take >= osdmessage::kMaxFrame) {
      text_.clear();
      return Result::overlong;
    }
    text_.append(pBytes.substr(0, take));
    // Without a 0 byte the partial text stays in text_ for the next call.
    if (zero == std::string_view::npos) break;
    pBytes.remove_prefix(zero + 1);
    // text_ is emptied before the handler runs because, once the handler answers false, the reader
    // may be gone and must not be touched.
    const std::string frame = std::move(text_);
    text_.clear();
    if (!pFrame(frame)) return Result::stopped;
  }
  return Result::more;
}

bool osdReadFrame(std::string_view pText, cls_PropertyList& pcMessage) {
  const QByteArray bytes(pText.data(), static_cast<qsizetype>(pText.size()));
  // Our own text reader would take broken UTF-8 with replacement characters; a frame that is
  // not clean text comes from no client of ours.
  if (QString::fromUtf8(bytes).toUtf8() != bytes || bytes.contains(char(0))) return false;
  // A frame counts as a message only when at least one property line was read from it.
  return fillPropertyList(pcMessage, fromUtf8(pText), true) > 0;
}

Text osdTextOf(cls_PropertyList& pMessage, const Text& pName) {
  try {
    if (!pMessage.EXISTS(pName)) return {};
    return pMessage.value(pName, Variant(Text())).toText();
  } catch (const VixError&) {
    return {};
  }
}

std::optional<int32_t> osdNumberOf(cls_PropertyList& pMessage, const Text& pName) {
  try {
    if (!pMessage.EXISTS(pName)) return std::nullopt;
    return pMessage.value(pName, Variant()).toLong();
  } catch (const VixError&) {
    return std::nullopt;
  }
}

}  // namespace vix
