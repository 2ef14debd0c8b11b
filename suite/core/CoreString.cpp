#include "suite/core/CoreString.h"

#include "corelib/cls_String.h"
#include "corelib/cls_StringCut.h"
#include "corelib/cls_StringURL.h"
#include "suite/core/CommandLineParser.h"

namespace vix {

CoreString& Core::STRING() {
  static CoreString part;
  return part;
}

Text CoreString::BEFOREFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().FROMFIRST(pText, pPart, pEmptyIfNotFound);
}

Text CoreString::BEFORELAST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().FROMLAST(pText, pPart, pEmptyIfNotFound);
}

Text CoreString::AFTERFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().TOFIRST(pText, pPart, pEmptyIfNotFound);
}

Text CoreString::REMOVECHARS(const Text& pText, const Text& pChars) {
  return vix::STRING().CUT().VALID(pText, pChars).toText();
}

Text CoreString::ONLYCHARS(const Text& pText, const Text& pChars) {
  Text kept;
  for (char16_t c : pText) {
    if (pChars.find(c) != Text::npos) kept += c;
  }
  return kept;
}

Text CoreString::BRACKETS(const Text& pText) {
  return vix::STRING().CUT().Part(pText, u"[[", u"]]");
}

bool CoreString::STARTSWITH(const Text& pText, const Text& pPrefix) {
  return TextView(pText).starts_with(pPrefix);
}

Text CoreString::FOLDER(const Text& pPath) {
  return vix::STRING().URL().Path(pPath);
}

Text CoreString::PATHNORM(const Text& pPath) {
  return vix::STRING().URL().PATHNORM(pPath);
}

Text CoreString::EXTENSION(const Text& pPath) {
  return vix::STRING().URL().POSTFIX(pPath);
}

Text CoreString::FILENAME(const Text& pPath) {
  return vix::STRING().URL().FILE(pPath);
}

Text CoreString::BASENAME(const Text& pPath) {
  return vix::STRING().URL().PREFIX(pPath);
}

Text CoreString::NOEXTENSION(const Text& pPath) {
  return vix::STRING().URL().NOPOSTFIX(pPath);
}

CoreEntryList CoreString::COMMANDLINE(const Text& pCommandLine) {
  return parseCommandLine(pCommandLine);
}

}  // namespace vix
