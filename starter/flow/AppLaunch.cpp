#include "starter/flow/AppLaunch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/os/OwnerTrust.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "starter/check/FileReplacement.h"
#include "starter/flow/cls_Starter.h"
#include "starter/flow/mdl_Startup.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APIFolder.h"
#include "winui/services/cls_APILink.h"

namespace vix::starter {

namespace {

Text withoutBlanks(const Text& pText) {
  Text result;
  for (char16_t c : pText) {
    if (c != u' ') result += c;
  }
  return result;
}

}  // namespace

AppLaunch::AppLaunch(cls_Starter& prStarter, StarterWindows& prWindows, Runner pRunner)
    : starter_(prStarter), windows_(prWindows), runner_(pRunner ? std::move(pRunner) : Runner(runProgram)) {}

Text AppLaunch::cacheFile(const Text& pId) {
  return API().FOLDER().COMMONAPPDATA() + u"Morvane\\BinCache\\Vix_" + withoutBlanks(pId) + u".exe";
}

bool AppLaunch::safeId(const Text& pId) {
  if (pId.find_first_of(u"\\/:") != Text::npos) return false;
  // Windows drops trailing dots and blanks of a name, so ". ." and "..." name the parent too.
  return pId.find_first_not_of(u". ") != Text::npos;
}

void AppLaunch::runProgram(const std::string& pProgram, const std::vector<Text>& pArguments,
                           const std::string& pFolder, bool pWait) {
  const pid_t child = startProgram(pProgram, pArguments, pFolder);
  if (pWait) {
    waitForExit(child);
  } else {
    releaseChild(child);
  }
}

Text AppLaunch::hChooseExecutable(StartRequest& prRequest) {
  if (!prRequest.force.empty()) return u"Apps\\" + prRequest.id + u"\\Bin\\" + prRequest.force;

  starter_.SHOWACTION(u"Suche Programmversion...");
  Text folder = u"Apps\\" + prRequest.id + u"\\Bin\\";
  Text pattern = u"*.exe";
  if (const auto& database = starter_.database()) {
    try {
      if (prRequest.parameters.find(u"-SERVER") != Text::npos && upper(prRequest.id) == u"DARVEL") {
        prRequest.id = u"DARVELSERVER";
      }
      if (database->ENTRYEXISTS(prRequest.id)) {
        const auto record = database->Entry(prRequest.id);
        folder = u"Apps\\" + record->ITEM(u"START.FOLDER").toText() + u"\\Bin\\";
        pattern = record->ITEM(u"START.PATTERN").toText();
        prRequest.parameters = trim(prRequest.parameters) + u" " + record->ITEM(u"START.PARAMETERS").toText();
      }
    } catch (const VixError&) {
      // a record that cannot be read leaves the defaults
    }
  }

  Text chosen;
  double chosenTime = 0;
  std::vector<Text> files;
  try {
    files = FILETOOL().CONTENT(folder + pattern, false, false, true);
  } catch (const VixError&) {
    return {};
  }
  for (size_t i = 1; i < files.size(); ++i) {
    starter_.SHOWFILE(files[i]);
    windows_.doEvents();
    double time = 0;
    try {
      time = FILETOOL().DATETIME(files[i], true);
    } catch (const VixError&) {
      continue;  // gone since the listing
    }
    if (chosen.empty() || time > chosenTime) {
      chosen = files[i];
      chosenTime = time;
    }
  }
  return chosen;
}

void AppLaunch::hAsk(const StartRequest& pRequest, Text& pcExtra) {
  if (pRequest.extra) {
    pcExtra =
        windows_.inputBox(u"Geben Sie für den Start von " + pRequest.id +
                          u" falls gewünscht weitere Kommandozeilenparameter ein. Mit 'ABORT' können Sie die "
                          u"Ausführung abbrechen!");
    if (upper(pcExtra) == u"ABORT") windows_.endProcess();
  }
  if (pRequest.prompt && windows_.confirm(u"Sind Sie sicher, daß Sie die Anwendung '" + pRequest.id +
                                          u"' ausführen möchten?") == 7) {
    windows_.endProcess();
  }
}

void AppLaunch::hCreateShortcut(const StartRequest& pRequest) {
  starter_.SHOWACTION(u"Erstelle Desktop-Verknüpfung");
  bool made = false;
  trap("starter", [&] {
    made = API().LINK().CREATE(API().FOLDER().DESKTOP(), pRequest.id, gBasePath + u"VixStarter.exe",
                               trim(pRequest.id + u" " + pRequest.parameters));
  });
  // A shortcut that cannot be written is said, not passed over in silence.
  if (!made)
    windows_.errorMessage(u"Die Desktop-Verknüpfung für '" + pRequest.id +
                          u"' konnte nicht erstellt werden.");
  windows_.endProcess();
  std::abort();  // an ending that returned
}

Text AppLaunch::hRefreshCache(const Text& pExecutable, const Text& pCache) {
  bool fresh = false;
  const Text start = hUpdateCache(pExecutable, pCache, fresh);
  return start == pCache ? hTrustedCache(pExecutable, pCache, fresh) : start;
}

Text AppLaunch::hUpdateCache(const Text& pExecutable, const Text& pCache, bool& pcFresh) {
  try {
    if (!FILETOOL().UPDATE(pExecutable, pCache)) return pCache;
  } catch (const VixError&) {
    return pCache;
  }
  const auto attempt = [&](const Text& pAction) {
    try {
      FILETOOL().MAKEDIR(STRING().URL().Path(pCache), false);
      starter_.SHOWACTION(pAction);
      return pcFresh = hFreshCopy(pExecutable, pCache);
    } catch (const VixError&) {
      return false;
    }
  };
  if (attempt(u"Aktualisiere lokale Kopie...")) return pCache;
  bool stillNeeded = true;
  trap("starter", [&] { stillNeeded = FILETOOL().UPDATE(pExecutable, pCache); });
  if (!stillNeeded) return pCache;
  return attempt(u"Aktualisiere lokale Kopie (Versuch 2)...") ? pCache : pExecutable;
}

bool AppLaunch::hFreshCopy(const Text& pExecutable, const Text& pCache) {
  // A suite open to its group gives group-writable programs; their copy in a shared folder
  // must not be, not even for the moment between the copy and a change of its mode.
  return FileReplacement::copy(winpath::toNative(pExecutable), winpath::toNative(pCache), 022);
}

Text AppLaunch::hTrustedCache(const Text& pExecutable, const Text& pCache, bool pFresh) {
  std::string cache;
  std::string root;
  try {
    cache = winpath::toNative(pCache);
    const Text common = API().FOLDER().COMMONAPPDATA();
    if (!common.empty()) root = winpath::toNative(common);
  } catch (const VixError&) {
    return pExecutable;
  }
  auto fault = os::distrust(cache, root);
  // Only the file at fault, in folders that others cannot change: a copy of our own replaces
  // it where we may (a sticky folder lets only its owner replace another user's file).
  if (fault && fault->path == cache && !pFresh) {
    bool copied = false;
    trap("starter", [&] { copied = hFreshCopy(pExecutable, pCache); });
    if (copied) fault = os::distrust(cache, root);
  }
  if (!fault) return pCache;
  std::fprintf(stderr, "VixStarter: the cache copy %s is not run, %s %s; starting %s instead\n",
               cache.c_str(), fault->path.c_str(), fault->reason.c_str(),
               winpath::toNative(pExecutable).c_str());
  return pExecutable;
}

void AppLaunch::launch(StartRequest pRequest) {
  if (pRequest.id.empty()) windows_.endProcess();

  const Text executable = safeId(pRequest.id) ? hChooseExecutable(pRequest) : Text();
  bool found = !executable.empty();
  try {
    found = found && FILETOOL().EXISTS(executable);
  } catch (const VixError&) {
    found = false;
  }
  if (!found) {
    windows_.errorMessage(u"Das gewünschte Programm '" + pRequest.id +
                          u"' wurde nicht gefunden. Wenden Sie sich an Ihren Administrator. [E074]");
    windows_.endProcess();
  }
  starter_.SHOWFILE(u"Version " + STRING().URL().PREFIX(executable));

  Text extra;
  hAsk(pRequest, extra);
  if (pRequest.link) hCreateShortcut(pRequest);

  const double delay = roundHalfEven(pRequest.preDelay);
  starter_.STARTDELAY(delay >= 1 && delay <= 2147483647.0 ? static_cast<int32_t>(delay) : 0);
  starter_.SHOWACTION(u"Starte Programm...");

  try {
    // The application's own folder becomes the current folder; the executable is named by its
    // file name from here on.
    std::filesystem::path binFolder =
        std::filesystem::absolute(winpath::toNative(STRING().URL().Path(executable))).lexically_normal();
    if (binFolder.filename().empty()) binFolder = binFolder.parent_path();
    std::filesystem::current_path(binFolder);
    const Text file = STRING().URL().FILE(executable);
    const Text startPath = hRefreshCache(file, cacheFile(pRequest.id));
    const std::string program =
        startPath == file ? (binFolder / winpath::toNative(file)).string() : winpath::toNative(startPath);

    Text arguments = pRequest.parameters;
    if (!extra.empty()) arguments += u" " + extra;
    if (pRequest.wait) starter_.SHOWACTION(u"Warte auf Beendigung von " + pRequest.id);
    runner_(program, splitArguments(arguments), binFolder.string(), pRequest.wait);
  } catch (const std::exception&) {
    // a start that fails ends the process like one that succeeds
  }
  windows_.endProcess();
  std::abort();  // an ending that returned
}

}  // namespace vix::starter
