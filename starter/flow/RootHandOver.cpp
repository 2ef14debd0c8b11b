/*
 * Chooses the newest starter executable below a suite folder and hands the process over to it.
 * PRESTARTER first runs choose on the root copy's folder, or on the handed suite folder when
 * handedSuite is set. When nothing turns up and no folder was handed, it runs the base-path search
 * and chooses again in whatever folder is then current. choose walks the levels of kLevels, lists
 * the candidate files and keeps the newest by file time. start and startWait both build their
 * argument list with workingArguments, which reads the shared handedSuite, and PRESTARTER picks
 * between them through waits.
 */
#include "starter/flow/RootHandOver.h"

#include <cstdlib>

#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "starter/check/Elevation.h"
#include "starter/flow/BaseFolder.h"
#include "starter/flow/CommandLineScanner.h"
#include "starter/flow/ProcessEnd.h"
#include "starter/flow/mdl_Startup.h"

namespace vix::starter {

namespace {

// Appended in this order they form "Apps\Starter\Bin\", and each level must exist as a path before
// the next one is appended.
constexpr const char16_t* kLevels[] = {u"Apps\\", u"Starter\\", u"Bin\\"};

bool isRootCopyName(const Text& pName) {
  // find gives npos when there is no dot, so the whole name is compared. For example,
  // "vixstarter.EXE" and "VixStarter" are skipped, but "VixStarter2.exe" is not.
  return upper(pName.substr(0, pName.find(u'.'))) == u"VIXSTARTER";
}

// The working copy's arguments: an elevated run hands its suite's folder on first.
std::vector<Text> workingArguments(const Text& pCommandLine) {
  std::vector<Text> arguments;
  // The hand-over word and the folder come before every word of the original command line.
  if (!handedSuite.empty()) arguments = {fromUtf8(kHandOverWord), fromUtf8(handedSuite)};
  for (Text& argument : splitArguments(pCommandLine)) arguments.push_back(std::move(argument));
  return arguments;
}

}  // namespace

RootHandOver::RootHandOver(Text pCommandLine, Text pRootFolder, StarterWindows& prWindows,
                           std::function<void(int)> pEnd)
    : commandLine_(std::move(pCommandLine)),
      rootFolder_(std::move(pRootFolder)),
      windows_(prWindows),
      end_(std::move(pEnd)) {}

bool RootHandOver::waits(const Text& pCommandLine) {
  // The cheap substring tests come first; the line is only scanned when one of the two words
  // appears, and only a "SYNC" entry among the parameters decides the result.
  if (!CommandLineScanner::contains(pCommandLine, u"-INSTALLER") &&
      !CommandLineScanner::contains(pCommandLine, u"-SYNC"))
    return false;
  cls_PropertyList parameters;
  CommandLineScanner::scan(pCommandLine, parameters);
  return parameters.EXISTS(u"SYNC");
}

Text RootHandOver::choose(const Text& pFolder) {
  try {
    Text folder = pFolder;
    for (const char16_t* level : kLevels) {
      folder += level;
      // A missing level ends the search with an empty name instead of listing a folder higher up.
      if (!FILETOOL().ISPATH(folder)) return {};
    }
    Text chosen;
    double chosenTime = 0;
    const std::vector<Text> names = FILETOOL().CONTENT(folder + u"*.e*", false, false, false);
    // The loop starts at index 1, so the first element of the listing is never taken as a name.
    for (size_t i = 1; i < names.size(); ++i) {
      if (isRootCopyName(names[i])) continue;
      double time = 0;
      try {
        time = FILETOOL().DATETIME(folder + names[i], true);
      } catch (const VixError&) {
        continue;  // gone since the listing
      }
      // The first name that is not skipped is taken whatever its time. After that only a strictly
      // later time replaces it, so among equal times the earlier listed file wins.
      if (chosen.empty() || time > chosenTime) {
        chosen = names[i];
        chosenTime = time;
      }
    }
    return chosen;
  } catch (const VixError&) {
    // An error while checking the levels or listing the files counts as finding nothing.
    return {};
  }
}

bool RootHandOver::start(const Text& pFolder, const Text& pName, const Text& pCommandLine) {
  try {
    const std::string folder = winpath::toNative(pFolder);
    const std::string program = winpath::toNative(pFolder + u"Apps\\Starter\\Bin\\" + pName);
    // The working folder is pFolder itself, and the started child is passed to releaseChild rather
    // than waited for.
    const pid_t child = startProgram(program, workingArguments(pCommandLine), folder);
    releaseChild(child);
    return true;
  } catch (const VixError&) {
    return false;
  }
}

int RootHandOver::startWait(const Text& pFolder, const Text& pName, const Text& pCommandLine) {
  pid_t child = -1;
  try {
    const std::string folder = winpath::toNative(pFolder);
    const std::string program = winpath::toNative(pFolder + u"Apps\\Starter\\Bin\\" + pName);
    child = startProgram(program, workingArguments(pCommandLine), folder);
  } catch (const VixError&) {
    // Here -1 means the program could not be started; PRESTARTER turns it into exit code 1.
    return -1;
  }
  return waitForExit(child);
}

void RootHandOver::PRESTARTER() {
  // An elevated run looks only in the folder it was handed.
  Text folder =
      handedSuite.empty() ? rootFolder_ : STRING().URL().PATHNORM(winpath::acceptPath(fromUtf8(handedSuite)));
  Text chosen = choose(folder);
  if (chosen.empty() && handedSuite.empty()) {
    try {
      // The base-path search runs only when the first pass found nothing and no folder was handed.
      // The next line reads the current folder after it, so the second pass chooses wherever that
      // search left the process.
      BaseFolder(commandLine_, &windows_).GETBASEPATH(true, true);
      folder = STRING().URL().PATHNORM(winpath::currentFolder());
      chosen = choose(folder);
    } catch (const VixError&) {
      // every failing step is skipped
    }
  }
  if (chosen.empty()) {
    windows_.systemMessage(
        u"Der Vix Starter konnte nicht gefunden werden! (" + winpath::currentFolder() + u")", false);
    // Nothing was started: a script that ran the root copy learns it from the exit code.
    windows_.endProcess(1);
  }
  if (waits(commandLine_)) {
    const int code = startWait(folder, chosen, commandLine_);
    // For example, a working copy that exits with 3 makes the root copy end with 3, while -1
    // (nothing started) becomes 1.
    const int exitCode = code < 0 ? 1 : code;
    if (end_) {
      end_(exitCode);
    } else {
      endProcessWith(exitCode);
    }
    std::abort();  // an ending that returned
  }
  // Without waiting, the exit code reports only whether the start succeeded: 0 when it did, 1 when
  // it did not.
  windows_.endProcess(start(folder, chosen, commandLine_) ? 0 : 1);
  std::abort();  // an ending that returned
}

}  // namespace vix::starter
