#include "starter/check/cls_StarterTools.h"

#include "platform/os/Process.h"
#include "platform/winpath/ProcessStart.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APIFolder.h"

namespace vix::starter {

int32_t cls_StarterTools::hRun(const Text& pProgram, const Text& pArguments, const Text& pFile,
                               int32_t pWindowStyle) {
  // The Windows programs are taken from the system folder only, never from the search path.
  const Text command =
      u"\"" + API().FOLDER().SYSTEM() + pProgram + u"\" " + pArguments + u" \"" + pFile + u"\"";
  problem_.clear();
  if (executeWait) return executeWait(command, pWindowStyle);
  os::CaughtOutput errors;
  const int32_t code = waitForExit(startCommandLine(command, {}, errors.fd()));
  std::string text = errors.take();
  text.erase(0, text.find_first_not_of("\r\n"));
  text = text.substr(0, text.find_first_of("\r\n"));
  // "regedit: why" names the program, which the window names already.
  if (const size_t colon = text.find(": "); colon != std::string::npos && text.find(' ') > colon)
    text.erase(0, colon + 2);
  problem_ = fromUtf8(text);
  return code;
}

int32_t cls_StarterTools::UNREGISTER(const Text& pFile) {
  return hRun(u"regsvr32.exe", u"/s /u", pFile, 1);
}

int32_t cls_StarterTools::REGISTER(const Text& pFile) {
  return hRun(u"regsvr32.exe", u"/s", pFile, 1);
}

int32_t cls_StarterTools::REGEDIT(const Text& pFile) {
  return hRun(u"regedit.exe", u"/s", pFile, 1);
}

int32_t cls_StarterTools::install(const Text& pFile) {
  return hRun(u"msiexec.exe", u"/passive /promptrestart /i", pFile, 2);
}

}  // namespace vix::starter
