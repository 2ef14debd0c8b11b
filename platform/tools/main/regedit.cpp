// regedit.exe: imports a registry file into the registry store, as "regedit.exe /s FILE" does
// on Windows. The file may be a ".reg" or ".vbl" file in either .reg format ("REGEDIT4",
// "Windows Registry Editor Version 5.00") and any of their encodings; the content decides, not
// the name. As on Windows a malformed line costs only itself: it is passed over, the rest is
// imported and the exit status stays 0; its number and the reason go to standard error. Exit
// status 1 when the file is refused or the store refuses a change, with the reason there too.
// Without /s the success is reported on standard output, where Windows shows a message box.

#include <iostream>

#include "platform/registry/RegFile.h"
#include "platform/registry/Registry.h"
#include "platform/tools/ToolCommand.h"

using namespace vix;

namespace {

constexpr const char* kUsage = "usage: regedit.exe [/s] FILE\n";

int fail(const std::string& pMessage) {
  std::cerr << "regedit: " << pMessage << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const tools::ToolArguments arguments = tools::splitArguments(argc, argv);
  if (const std::string unknown = arguments.unknownOption("s"); !unknown.empty())
    return fail("unknown option /" + unknown + "\n" + kUsage);
  if (arguments.files.size() != 1) return fail(std::string("one registry file expected\n") + kUsage);
  const std::string& file = arguments.files[0];
  std::string native, error;
  if (!tools::nativeFile(file, native, error)) return fail(file + ": " + error);
  try {
    const registry::ImportResult result = registry::importRegFile(registry::Registry::instance(), native);
    for (const registry::ImportIssue& issue : result.issues)
      std::cerr << "regedit: " << registry::issueText(file, issue) << "\n";
    if (!result.ok) return 1;
  } catch (const std::exception& e) {
    return fail(file + ": " + e.what());
  }
  if (!arguments.has("s"))
    std::cout << "The keys and values contained in " << file
              << " have been successfully added to the registry.\n";
  return 0;
}
