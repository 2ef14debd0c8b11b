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

  // Own operations (see cls_String.cpp).
  int32_t SEARCH(const Text& prText, const Text& prPart, int32_t pDirection = 0, bool pUsePatterns = false);
  Variant REPLACE(Text& pxString, const Text& pSearch, const Text& pReplaceWith, int32_t pMode = 0,
                  bool pUsePatterns = false, bool pResultAsReturn = true);
  Text REVERSE(const Text& prString);
  int32_t Count(const Text& prString, const Text& prSearch, bool pUsePattern = false,
                bool pIgnoreCases = false, int32_t pBeginAt = 1);
  bool MATCH(const Text& prString, const Text& prPattern, bool pIgnoreCases = false, int32_t pStartPos = 1);
};

// The global root, created on first use.
cls_String& STRING();

}  // namespace vix
