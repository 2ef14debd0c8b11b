#include "corelib/cls_StringParse.h"

#include <functional>

namespace vix {

cls_StringParse& cls_String::PARSE() {
  static cls_StringParse part;
  return part;
}

namespace {

// Fills a result vector from element 1 on, reusing the storage the vector and its texts
// already own, and drops whatever the previous result left beyond the new count.
class PartWriter {
 public:
  explicit PartWriter(std::vector<Text>& parts) : parts_(parts) {
    if (parts_.empty()) parts_.emplace_back();
    parts_[0].clear();
  }
  void add(TextView part) {
    if (used_ < parts_.size()) {
      parts_[used_].assign(part);
    } else {
      parts_.emplace_back(part);
    }
    ++used_;
  }
  int32_t finish() {
    parts_.resize(used_);
    return static_cast<int32_t>(used_ - 1);
  }

 private:
  std::vector<Text>& parts_;
  size_t used_ = 1;
};

bool hPointsInto(TextView text, const std::vector<Text>& parts) {
  if (text.empty()) return false;
  const std::less<const char16_t*> before;
  for (const Text& part : parts) {
    const char16_t* first = part.data();
    if (!before(text.data(), first) && before(text.data(), first + part.size())) return true;
  }
  return false;
}

// The output is rewritten in place, so an input that lives in one of its elements is copied
// away first.
TextView hDetach(TextView text, const std::vector<Text>& parts, Text& holder) {
  if (!hPointsInto(text, parts)) return text;
  holder.assign(text);
  return holder;
}

// Separators, brackets and marks take part only when they are exactly one character.
bool hIs(char16_t c, TextView single) {
  return single.size() == 1 && single[0] == c;
}

}  // namespace

void cls_StringParse::FIELD(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart, TextView pCutChar) {
  Text textHolder, cutHolder;
  pText = hDetach(pText, pcPart, textHolder);
  pCutChar = hDetach(pCutChar, pcPart, cutHolder);

  PartWriter writer(pcPart);
  if (!pCutChar.empty()) {
    size_t start = 0;
    for (size_t at = pText.find(pCutChar); at != TextView::npos; at = pText.find(pCutChar, start)) {
      writer.add(pText.substr(start, at - start));
      start = at + pCutChar.size();
    }
    pText.remove_prefix(start);
  }
  writer.add(pText);
  pcCount = writer.finish();
}

void cls_StringParse::COMMANDS(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart, TextView pCutChar,
                               TextView pBracketOpen, TextView pBracketClose) {
  hSplitOutside(pText, pcCount, pcPart, pCutChar, pBracketOpen, pBracketClose, {}, false);
}

void cls_StringParse::COMPLEX(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart, TextView pCutChar,
                              TextView pBracketOpen, TextView pBracketClose, TextView pTextChar) {
  hSplitOutside(pText, pcCount, pcPart, pCutChar, pBracketOpen, pBracketClose, pTextChar, true);
}

// Every character is kept except a separator met outside brackets and marks, so a part is
// always the run of text between two such separators; a separator that would close an
// empty part is dropped without starting a new one.
void cls_StringParse::hSplitOutside(TextView pText, int32_t& pcCount, std::vector<Text>& pcPart,
                                    TextView pCutChar, TextView pBracketOpen, TextView pBracketClose,
                                    TextView pTextChar, bool pUseTextChar) {
  Text textHolder;
  pText = hDetach(pText, pcPart, textHolder);
  PartWriter writer(pcPart);
  if (pText.empty()) {
    pcCount = writer.finish();
    return;
  }
  // Quote-like brackets never nest: a second opening one is the closing one.
  const bool nests = pBracketOpen != pBracketClose;
  int64_t depth = 0;
  bool inText = false;
  size_t start = 0;
  for (size_t at = 0; at < pText.size(); ++at) {
    const char16_t c = pText[at];
    if (pUseTextChar && hIs(c, pTextChar)) inText = !inText;
    if (inText) continue;
    if (depth == 0) {
      if (hIs(c, pBracketOpen)) {
        depth = 1;
      } else if (hIs(c, pCutChar)) {
        if (at > start) writer.add(pText.substr(start, at - start));
        start = at + 1;
      }
    } else if (depth == 1) {
      if (nests && hIs(c, pBracketOpen)) {
        depth = 2;
      } else if (hIs(c, pBracketClose)) {
        depth = 0;
      }
    } else if (hIs(c, pBracketOpen)) {
      ++depth;
    } else if (hIs(c, pBracketClose)) {
      --depth;
    }
  }
  writer.add(pText.substr(start));
  pcCount = writer.finish();
}

}  // namespace vix
