#include "suite/core/CoreString.h"

#include "corelib/cls_String.h"
#include "corelib/cls_StringCut.h"
#include "corelib/cls_StringURL.h"
#include "suite/core/CommandLineParser.h"

namespace vix {

CoreString& Core::text() {
  static CoreString part;
  return part;
}

Text CoreString::beforeFirst(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().FROMFIRST(pText, pPart, pEmptyIfNotFound);
}

Text CoreString::beforeLast(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().FROMLAST(pText, pPart, pEmptyIfNotFound);
}

Text CoreString::afterFirst(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().TOFIRST(pText, pPart, pEmptyIfNotFound);
}

Text CoreString::removeChars(const Text& pText, const Text& pChars) {
  return vix::STRING().CUT().VALID(pText, pChars).toText();
}

Text CoreString::onlyChars(const Text& pText, const Text& pChars) {
  Text kept;
  for (char16_t c : pText) {
    if (pChars.find(c) != Text::npos) kept += c;
  }
  return kept;
}

Text CoreString::brackets(const Text& pText) {
  return vix::STRING().CUT().Part(pText, u"[[", u"]]");
}

bool CoreString::startsWith(const Text& pText, const Text& pPrefix) {
  return TextView(pText).starts_with(pPrefix);
}

Text CoreString::folder(const Text& pPath) {
  return vix::STRING().URL().Path(pPath);
}

Text CoreString::pathNorm(const Text& pPath) {
  return vix::STRING().URL().PATHNORM(pPath);
}

Text CoreString::extension(const Text& pPath) {
  return vix::STRING().URL().POSTFIX(pPath);
}

Text CoreString::fileName(const Text& pPath) {
  return vix::STRING().URL().FILE(pPath);
}

Text CoreString::baseName(const Text& pPath) {
  return vix::STRING().URL().PREFIX(pPath);
}

Text CoreString::noExtension(const Text& pPath) {
  return vix::STRING().URL().NOPOSTFIX(pPath);
}

CoreEntryList CoreString::commandLine(const Text& pCommandLine) {
  return parseCommandLine(pCommandLine);
}

}  // namespace vix
