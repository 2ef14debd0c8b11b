#include "starter/mdl_Startup.h"

#include <vector>

#include "platform/winpath/CommandLine.h"

namespace vix {

Text processCommandLine(int pArgc, const char* const* pArgv) {
  std::vector<Text> arguments;
  for (int i = 1; i < pArgc; ++i) arguments.push_back(fromUtf8(pArgv[i]));
  return joinArguments(arguments);
}

}  // namespace vix
