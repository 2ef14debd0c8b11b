// The starter's command line, which whoever starts it (a shortcut, a document binding, a script)
// chooses. The input is an argument vector, one argument a line. The vector rebuilt as the
// process's command line reads back as the same vector, and the starter's scanner, its main
// flow's reading and raw word tests take that line, or the input itself as a line, without a
// fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/CommandLine.h"
#include "starter/flow/CommandLineScanner.h"
#include "starter/flow/StarterCommand.h"

using namespace vix;
using namespace vix::starter;

namespace {

void scan(const Text& pLine) {
  cls_PropertyList parameters;
  try {
    CommandLineScanner::scan(pLine, parameters);
  } catch (const VixError&) {
    // A value that does not convert is an answer too.
  }
  // The main flow's reading of the line answers every line, a start delay beyond any number too.
  int32_t updateMode = 0;
  (void)StarterCommand::read(pLine, updateMode);
  (void)CommandLineScanner::unquoted(pLine);
  for (const char16_t* word : {u"-SYNC", u"-INSTALLER", u"-DEV", u"-SOURCE", u"/"}) {
    const bool contains = CommandLineScanner::contains(pLine, word);
    const Text after = CommandLineScanner::after(pLine, word);
    if (!contains && !after.empty()) __builtin_trap();
    if (after.size() > pLine.size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments{"VixStarter.exe"};
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\n', start), input.size());
    if (input.find('\0', start) < end) return 0;  // argv strings end at their 0 byte
    arguments.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());

  const Text line = processCommandLine(static_cast<int>(argv.size()), argv.data());
  std::vector<Text> expected;
  for (size_t i = 1; i < arguments.size(); ++i) expected.push_back(fromUtf8(arguments[i]));
  // An empty argument is dropped or kept by the rebuild; every other one must come back as it was.
  std::vector<Text> got = splitArguments(line);
  std::erase_if(expected, [](const Text& a) { return a.empty(); });
  std::erase_if(got, [](const Text& a) { return a.empty(); });
  if (got != expected) __builtin_trap();

  scan(line);
  scan(fromUtf8(input));
  return 0;
}
