/*
 * Finds programs the way Windows does and starts command lines. findProgram builds an ordered list
 * of candidate steps whose paths are made only when tried, probes each in turn and stops at the
 * first program or the first non-executable file. startCommandLine splits the line, finds its
 * first part that way and passes the rest as arguments to os::startProgram.
 */
#include "platform/winpath/ProcessStart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/os/ProgramPath.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/NativePath.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

constexpr char kSource[] = "PROCESS";

enum class Candidate { missing, program, notExecutable };

Candidate probe(const std::string& native) {
  struct stat st {};
  // A folder counts as missing, so the search moves on to the next place.
  if (::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return Candidate::missing;
  if (!S_ISREG(st.st_mode) || ::access(native.c_str(), X_OK) != 0) return Candidate::notExecutable;
  return Candidate::program;
}

bool hasExtension(TextView name) {
  const size_t dot = name.rfind(u'.');
  // The dot must come after the last separator: in "dir.v\x" the rfind hits the dot at 3, a
  // backslash follows it, so there is no extension and ".exe" is tried.
  return dot != TextView::npos && name.find_first_of(u"\\/", dot) == TextView::npos;
}

// One place to look: its native path is made only when it is tried, because finding a name
// without regard to case costs a folder listing.
struct Step {
  std::function<std::string()> path;
  bool quiet;  // a path that cannot be made just offers nothing
};

}  // namespace

std::string findProgram(TextView pProgram) {
  if (pProgram.empty()) raise(err::kInvalidCall, kSource, "No program named");
  std::vector<Text> names{Text(pProgram)};
  // The name as given is always tried before the name with ".exe".
  if (!hasExtension(pProgram)) names.push_back(Text(pProgram) + u".exe");
  std::vector<Step> steps;
  // A separator or a drive colon means a folder part: the text is converted directly, and such
  // steps are not quiet, so an unmapped drive raises instead of being skipped.
  if (pProgram.find_first_of(u"\\/:") != TextView::npos) {
    for (const Text& n : names) steps.push_back({[n] { return winpath::toNative(n); }, false});
  } else {
    std::vector<std::pair<std::string, bool>> folders;  // native folder with "/", without regard to case
    // The program's own folder and the current folder are searched without regard to case (true);
    // PATH folders are searched exactly (false).
    if (std::string own = os::programFolder(); !own.empty()) folders.emplace_back(std::move(own), true);
    try {
      folders.emplace_back(winpath::currentNativeFolder() + "/", true);
    } catch (const VixError&) {
      // A removed current folder holds no program.
    }
    if (const char* path = std::getenv("PATH")) {
      for (std::string_view entry : winpath::splitNames(path, ':')) {
        // splitNames drops empty entries, so front() always exists; relative entries are skipped.
        if (entry.front() == '/') folders.emplace_back(std::string(entry) + "/", false);
      }
    }
    for (const auto& entry : folders) {
      // Copied out of the pair: a lambda may not capture a structured binding before C++20.
      const std::string folder = entry.first;
      const bool noCase = entry.second;
      for (const Text& n : names) {
        if (noCase) {
          // Turning the folder into Windows text and back lets toNative find each name without
          // regard to case.
          steps.push_back({[folder, n] { return winpath::toNative(winpath::toWindows(folder) + n); }, true});
        } else {
          steps.push_back({[folder, n] { return folder + toUtf8(n); }, true});
        }
      }
    }
  }
  for (const Step& step : steps) {
    std::string c;
    try {
      c = step.path();
    } catch (const VixError&) {
      // A quiet step whose path cannot be made offers no candidate, and the next step is tried.
      if (!step.quiet) throw;
      continue;
    }
    switch (probe(c)) {
      case Candidate::program:
        return c;
      case Candidate::notExecutable:
        // A non-executable match ends the search with 70 rather than falling through to later
        // folders.
        raise(err::kPermissionDenied, kSource, "Not an executable program: " + c);
      case Candidate::missing:
        break;
    }
  }
  raise(err::kFileNotFound, kSource, "Program not found: " + toUtf8(pProgram));
}

std::string findOnSearchPath(const std::string& pName) {
  const char* path = std::getenv("PATH");
  // Empty when PATH is unset, or when the name is empty or has a folder part.
  if (!path || pName.empty() || pName.find('/') != std::string::npos) return {};
  for (std::string_view entry : winpath::splitNames(path, ':')) {
    if (entry.front() != '/') continue;
    const std::string candidate = std::string(entry) + "/" + pName;
    // Unlike findProgram, a file that is not executable is just passed over here.
    if (probe(candidate) == Candidate::program) return candidate;
  }
  return {};
}

pid_t startCommandLine(TextView pCommandLine, const std::string& pWorkingFolder, int pStandardError) {
  std::vector<Text> parts = splitCommandLine(pCommandLine);
  if (parts.empty()) raise(err::kInvalidCall, kSource, "Empty command line");
  const std::string program = findProgram(parts.front());
  // The parts after the program are its arguments.
  parts.erase(parts.begin());
  return startProgram(program, parts, pWorkingFolder, pStandardError);
}

}  // namespace vix
