// The text part of the core object, text(): cuts, character filters, the "[[...]]" part, the
// prefix test, the path parts and the command-line parser. The cuts and path parts are those
// of the class library's string root (corelib/cls_StringCut.h, cls_StringURL.h) unchanged.
#pragma once

#include "platform/runtime/Text.h"
#include "suite/core/Core.h"
#include "suite/core/CoreEntryList.h"

namespace vix {

class CoreString {
 public:
  // Before the first / last occurrence, after the first: the whole text when pPart does not
  // occur, or the empty text with pEmptyIfNotFound.
  Text beforeFirst(const Text& pText, const Text& pPart, bool pEmptyIfNotFound = false);
  Text beforeLast(const Text& pText, const Text& pPart, bool pEmptyIfNotFound = false);
  Text afterFirst(const Text& pText, const Text& pPart, bool pEmptyIfNotFound = false);
  // Without any of the characters of pChars / with only the characters of pChars (exact).
  Text removeChars(const Text& pText, const Text& pChars);
  Text onlyChars(const Text& pText, const Text& pChars);
  // The text between the first "[[" and the next "]]" after it; "" without "[[".
  Text brackets(const Text& pText);
  // True when pText begins with pPrefix (exact; every text begins with "").
  bool startsWith(const Text& pText, const Text& pPrefix);

  // Everything up to and including the last backslash; the text with a backslash appended
  // when it does not end in one; the extension without its point; the file name; the file
  // name without extension; the path without the extension.
  Text folder(const Text& pPath);
  Text pathNorm(const Text& pPath);
  Text extension(const Text& pPath);
  Text fileName(const Text& pPath);
  Text baseName(const Text& pPath);
  Text noExtension(const Text& pPath);

  // The command line as named parameters (CommandLineParser.h).
  CoreEntryList commandLine(const Text& pCommandLine);
};

}  // namespace vix
