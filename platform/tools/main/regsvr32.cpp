// regsvr32.exe: "regsvr32.exe [/s] [/u] FILE". Linux has no component registration, so the
// registration of a file is recorded in the machine hive instead: the value named by the file's
// full Windows path below "Software\Vix\Registered", holding the time of the registration
// ("yyyy-mm-dd HH:MM:SS"); /u removes that value again.
//
// Exit status as Windows' regsvr32 gives it: 0 done, 1 a command line it cannot read, 3 a file
// it cannot load (here: no such regular file), 5 the registration or its removal failed (here:
// the machine hive cannot be written). Failures always go to standard error; without /s the
// success goes to standard output, where Windows shows a message box.

#include <time.h>

#include <iostream>

#include "platform/registry/Registry.h"
#include "platform/runtime/Text.h"
#include "platform/tools/ToolCommand.h"
#include "platform/winpath/WinPath.h"

using namespace vix;
namespace reg = vix::registry;

namespace {

constexpr int kFailArguments = 1;
constexpr int kFailLoad = 3;
constexpr int kFailRegistration = 5;
constexpr const char16_t* kRegisteredKey = u"Software\\Vix\\Registered";
constexpr const char* kUsage = "usage: regsvr32.exe [/s] [/u] FILE\n";

int fail(int pCode, const std::string& pMessage) {
  std::cerr << "regsvr32: " << pMessage << "\n";
  return pCode;
}

std::string now() {
  const time_t seconds = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&seconds, &local);
  char text[32];
  ::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Records or removes the registration; a registry result code.
int32_t record(const Text& pName, bool pRemove) {
  reg::Registry& registry = reg::Registry::instance();
  reg::HKEY key = 0;
  if (pRemove) {
    int32_t rc = registry.openKey(reg::kLocalMachine, kRegisteredKey, &key);
    if (rc == reg::kFileNotFound) return reg::kSuccess;  // nothing was recorded
    if (rc != reg::kSuccess) return rc;
    rc = registry.deleteValue(key, pName);
    registry.closeKey(key);
    return rc == reg::kFileNotFound ? reg::kSuccess : rc;
  }
  int32_t rc = registry.createKey(reg::kLocalMachine, kRegisteredKey, &key);
  if (rc != reg::kSuccess) return rc;
  rc = registry.setValue(key, pName, reg::kRegSz, reg::stringData(fromUtf8(now())));
  registry.closeKey(key);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const tools::ToolArguments arguments = tools::splitArguments(argc, argv);
  if (const std::string unknown = arguments.unknownOption("s u"); !unknown.empty())
    return fail(kFailArguments, "unknown option /" + unknown + "\n" + kUsage);
  if (arguments.files.size() != 1) return fail(kFailArguments, std::string("one file expected\n") + kUsage);
  const std::string& file = arguments.files[0];
  const bool remove = arguments.has("u");
  std::string native, error;
  if (!tools::nativeFile(file, native, error))
    return fail(kFailLoad, "the module \"" + file + "\" failed to load: " + error);
  if (!tools::isRegularFile(native))
    return fail(kFailLoad, "the module \"" + file + "\" failed to load: there is no such file.");
  try {
    const Text name = winpath::toWindows(native);
    if (const int32_t rc = record(name, remove); rc != reg::kSuccess)
      return fail(kFailRegistration,
                  std::string(remove ? "the removal of the registration" : "the registration") + " of \"" +
                      file + "\" failed: " + reg::resultMessage(rc));
    if (!arguments.has("s"))
      std::cout << (remove ? "DllUnregisterServer" : "DllRegisterServer") << " in " << file
                << " succeeded.\n";
  } catch (const std::exception& e) {
    return fail(kFailRegistration, file + ": " + e.what());
  }
  return 0;
}
