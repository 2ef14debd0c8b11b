// The splitters and the path parser on arbitrary text: no fault, and the plain field split
// gives back exactly the text it was handed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "corelib/cls_String.h"
#include "corelib/cls_StringParse.h"
#include "corelib/cls_StringURL.h"

using namespace vix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first four bytes choose the separator, the brackets and the text mark.
  const Text controls = fromAnsi(std::string_view(reinterpret_cast<const char*>(data), 4));
  const Text text = fromAnsi(std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4));
  const TextView cut = TextView(controls).substr(0, 1), open = TextView(controls).substr(1, 1),
                 close = TextView(controls).substr(2, 1), mark = TextView(controls).substr(3, 1);

  cls_StringParse& parse = STRING().PARSE();
  std::vector<Text> parts;
  int32_t count = 0;
  parse.FIELD(text, count, parts, cut);
  if (count < 1 || parts.size() != size_t(count) + 1 || !parts[0].empty()) std::abort();
  Text joined = parts[1];
  for (int32_t i = 2; i <= count; ++i) joined += Text(cut) + parts[i];
  if (joined != text) std::abort();

  parse.COMMANDS(text, count, parts, cut, open, close);
  if (parts.size() != size_t(count) + 1 || !parts[0].empty() || (count == 0) != text.empty()) std::abort();
  parse.COMPLEX(text, count, parts, cut, open, close, mark);
  if (parts.size() != size_t(count) + 1 || !parts[0].empty() || (count == 0) != text.empty()) std::abort();

  cls_StringURL& url = STRING().URL();
  Text drive, first, last, path, pre, extension, file;
  url.COMPLETE(text, drive, first, last, path, pre, extension, file);
  if (url.NOPOSTFIX(text) != path + pre) std::abort();
  url.RELATION(text, Text(controls) + text);
  return 0;
}
