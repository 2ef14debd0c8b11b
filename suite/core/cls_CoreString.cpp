#include "suite/core/cls_CoreString.h"

#include "corelib/cls_String.h"
#include "corelib/cls_StringCut.h"
#include "corelib/cls_StringURL.h"
#include "suite/core/CommandLineParser.h"

namespace vix {

cls_CoreString& cls_Core::STRING() {
  static cls_CoreString part;
  return part;
}

Text cls_CoreString::BEFOREFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().FROMFIRST(pText, pPart, pEmptyIfNotFound);
}

Text cls_CoreString::BEFORELAST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().FROMLAST(pText, pPart, pEmptyIfNotFound);
}

Text cls_CoreString::AFTERFIRST(const Text& pText, const Text& pPart, bool pEmptyIfNotFound) {
  return vix::STRING().CUT().TOFIRST(pText, pPart, pEmptyIfNotFound);
}

Text cls_CoreString::REMOVECHARS(const Text& pText, const Text& pChars) {
  return vix::STRING().CUT().VALID(pText, pChars).toText();
}

Text cls_CoreString::ONLYCHARS(const Text& pText, const Text& pChars) {
  Text kept;
  for (char16_t c : pText) {
    if (pChars.find(c) != Text::npos) kept += c;
  }
  return kept;
}

Text cls_CoreString::BRACKETS(const Text& pText) {
  return vix::STRING().CUT().Part(pText, u"[[", u"]]");
}

bool cls_CoreString::STARTSWITH(const Text& pText, const Text& pPrefix) {
  return TextView(pText).starts_with(pPrefix);
}

Text cls_CoreString::FOLDER(const Text& pPath) {
  return vix::STRING().URL().Path(pPath);
}

Text cls_CoreString::PATHNORM(const Text& pPath) {
  return vix::STRING().URL().PATHNORM(pPath);
}

Text cls_CoreString::EXTENSION(const Text& pPath) {
  return vix::STRING().URL().POSTFIX(pPath);
}

Text cls_CoreString::FILENAME(const Text& pPath) {
  return vix::STRING().URL().FILE(pPath);
}

Text cls_CoreString::BASENAME(const Text& pPath) {
  return vix::STRING().URL().PREFIX(pPath);
}

Text cls_CoreString::NOEXTENSION(const Text& pPath) {
  return vix::STRING().URL().NOPOSTFIX(pPath);
}

cls_CoreEntryList cls_CoreString::COMMANDLINE(const Text& pCommandLine) {
  return parseCommandLine(pCommandLine);
}

}  // namespace vix
