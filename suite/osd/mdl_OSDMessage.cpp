/*
 * Implements the OSD message helpers: the fixed notice-kind table and its lookup, osdFrame's UTF-8
 * text with a closing 0 byte, osdReadFrame's strict UTF-8 check and property-list parse, and
 * property readers that turn missing or unconvertible values into empty results.
 */
#include "suite/osd/mdl_OSDMessage.h"

#include <QString>

#include "platform/runtime/Error.h"
#include "suite/core/cls_CoreLists.h"

namespace vix {

namespace {

// Kind 1 stays until it is withdrawn or replaced; kind 2 lasts 3 seconds when the caller passes
// -1.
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
  // The closing 0 byte marks where the frame ends in the stream.
  frame.push_back('\0');
  return frame;
}

bool osdReadFrame(std::string_view pText, cls_PropertyList& pcMessage) {
  const QByteArray bytes(pText.data(), static_cast<qsizetype>(pText.size()));
  // Our own text reader would take broken UTF-8 with replacement characters; a frame that is
  // not clean text comes from no client of ours.
  if (QString::fromUtf8(bytes).toUtf8() != bytes || bytes.contains(char(0))) return false;
  // The frame is taken only when at least one property line was read.
  return fillPropertyList(pcMessage, fromUtf8(pText), true) > 0;
}

Text osdTextOf(cls_PropertyList& pMessage, const Text& pName) {
  try {
    // A missing property gives "", and a VixError from a failed conversion is turned into ""
    // below.
    if (!pMessage.EXISTS(pName)) return {};
    return pMessage.value(pName, Variant(Text())).toText();
  } catch (const VixError&) {
    return {};
  }
}

std::optional<int32_t> osdNumberOf(cls_PropertyList& pMessage, const Text& pName) {
  try {
    // A missing property gives no value, distinct from a present 0.
    if (!pMessage.EXISTS(pName)) return std::nullopt;
    return pMessage.value(pName, Variant()).toLong();
  } catch (const VixError&) {
    return std::nullopt;
  }
}

}  // namespace vix
