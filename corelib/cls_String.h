// The string root STRING: the entry to every text utility of the class library. It
// carries its own search, replace and match operations and seven parts made on first use.
#pragma once

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

class cls_StringCode;
class cls_StringASCII;
class cls_StringURL;
class cls_StringParse;
class cls_StringCut;
class cls_StringPack;
class cls_StringCompare;

class cls_String {
 public:
  // The parts. Each is created on first use and lives until the process ends; each
  // accessor is defined beside its part's class.
  cls_StringCode& CODE();
  cls_StringASCII& ASCII();
  cls_StringURL& URL();
  cls_StringParse& PARSE();
  cls_StringCut& CUT();
  cls_StringPack& PACK();
  cls_StringCompare& COMPARE();

  // Position of the first (direction 0) or last (direction 1) occurrence, 0 when absent;
  // pattern search is not provided and always gives 0.
  int32_t SEARCH(const Text& prText, const Text& prPart, int32_t pDirection = 0, bool pUsePatterns = false);
  // Mode 0 every occurrence, 1 the first, 2 the last; text brought in is never searched
  // again. With pResultAsReturn the worked copy is returned and pxString stays as it is;
  // without it pxString is changed and only modes 1 and 2 return it after a replacement.
  Variant REPLACE(Text& pxString, const Text& pSearch, const Text& pReplaceWith, int32_t pMode = 0,
                  bool pUsePatterns = false, bool pResultAsReturn = true);
  Text REVERSE(const Text& prString);
  // Occurrences from pBeginAt on, overlapping ones included; with pUsePattern the positions
  // at which prSearch, read as a wildcard pattern, matches the rest. Error 5 below 1.
  int32_t Count(const Text& prString, const Text& prSearch, bool pUsePattern = false,
                bool pIgnoreCases = false, int32_t pBeginAt = 1);
  // Wildcards "*" and "?", matched left to right without backtracking. Error 5 below 1.
  bool MATCH(const Text& prString, const Text& prPattern, bool pIgnoreCases = false, int32_t pStartPos = 1);
};

// The global root, created on first use.
cls_String& STRING();

}  // namespace vix
