#include "platform/tools/ToolCommand.h"

#include <sys/stat.h>

#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/WinPath.h"

namespace vix::tools {

namespace {

bool hIsLetter(char pChar) {
  return (pChar >= 'a' && pChar <= 'z') || (pChar >= 'A' && pChar <= 'Z');
}

bool hIsOption(const std::string& pArgument) {
  if (pArgument.size() < 2 || (pArgument[0] != '/' && pArgument[0] != '-')) return false;
  for (size_t i = 1; i < pArgument.size(); ++i)
    if (!hIsLetter(pArgument[i])) return false;
  return true;
}

std::string hLower(std::string pText) {
  for (char& c : pText)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return pText;
}

}  // namespace

bool ToolArguments::has(const std::string& pOption) const {
  for (const std::string& option : options)
    if (option == pOption) return true;
  return false;
}

std::string ToolArguments::unknownOption(const std::string& pKnown) const {
  const std::string known = " " + pKnown + " ";
  for (const std::string& option : options)
    if (known.find(" " + option + " ") == std::string::npos) return option;
  return {};
}

ToolArguments splitArguments(int pArgc, const char* const* pArgv) {
  ToolArguments result;
  for (int i = 1; i < pArgc; ++i) {
    const std::string argument = pArgv[i];
    if (hIsOption(argument))
      result.options.push_back(hLower(argument.substr(1)));
    else
      result.files.push_back(argument);
  }
  return result;
}

bool nativeFile(const std::string& pArgument, std::string& pcNative, std::string& pcError) {
  try {
    pcNative = winpath::toNative(fromUtf8(pArgument));
    return true;
  } catch (const VixError& e) {
    pcError = e.description();
    return false;
  }
}

bool isRegularFile(const std::string& pNative) {
  struct stat st {};
  return ::stat(pNative.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vix::tools
