// msiexec.exe: "msiexec.exe [/passive | /quiet | /q...] [/norestart | /promptrestart |
// /forcerestart] /i PACKAGE". A Windows Installer package has nothing to install on Linux: the
// tool says so on standard error, naming the package, and ends with success, so that a suite
// tree brought over from Windows is not held up at every start.
//
// Exit status 0 when done, else 1: Windows' msiexec answers 1619 for a package it cannot open
// (here: no such regular file) and 1639 for a command line it cannot read, but an exit status
// on Linux holds only 8 bits, so those codes would arrive as 83 and 103. The failure message
// ends with the Windows code instead.

#include <iostream>

#include "platform/tools/ToolCommand.h"

using namespace vix;

namespace {

constexpr int kPackageOpenFailed = 1619;
constexpr int kInvalidCommandLine = 1639;
constexpr int kFailed = 1;
constexpr const char* kUsage =
    "usage: msiexec.exe [/passive | /quiet | /qn | /qb | /qr | /qf | /q] "
    "[/norestart | /promptrestart | /forcerestart] /i PACKAGE\n";

int fail(int pWindowsCode, const std::string& pMessage, bool pUsage = false) {
  std::cerr << "msiexec: " << pMessage << " (" << pWindowsCode << ")\n" << (pUsage ? kUsage : "");
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const tools::ToolArguments arguments = tools::splitArguments(argc, argv);
  const std::string unknown =
      arguments.unknownOption("i package passive quiet q qn qb qr qf norestart promptrestart forcerestart");
  if (!unknown.empty()) return fail(kInvalidCommandLine, "unknown option /" + unknown, true);
  if ((!arguments.has("i") && !arguments.has("package")) || arguments.files.size() != 1)
    return fail(kInvalidCommandLine, "one package to install expected", true);
  const std::string& package = arguments.files[0];
  std::string native, error;
  if (!tools::nativeFile(package, native, error))
    return fail(kPackageOpenFailed, "the package \"" + package + "\" cannot be opened: " + error);
  if (!tools::isRegularFile(native))
    return fail(kPackageOpenFailed,
                "the package \"" + package + "\" cannot be opened: there is no such file");
  std::cerr << "msiexec: Windows Installer packages have nothing to install on Linux; the package \""
            << package << "\" was not installed.\n";
  return 0;
}
