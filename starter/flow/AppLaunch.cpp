#include "starter/flow/AppLaunch.h"

#include <cstdlib>
#include <filesystem>

#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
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

namespace vix {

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
    : starter_(prStarter), windows_(prWindows), runner_(pRunner ? std::move(pRunner) : Runner(RUNPROGRAM)) {}

Text AppLaunch::CACHEFILE(const Text& pId) {
  return API().FOLDER().COMMONAPPDATA() + u"Morvane\\BinCache\\Vix_" + withoutBlanks(pId) + u".exe";
}

bool AppLaunch::SAFEID(const Text& pId) {
  if (pId.find_first_of(u"\\/:") != Text::npos) return false;
  // Windows drops trailing dots and blanks of a name, so ". ." and "..." name the parent too.
  return pId.find_first_not_of(u". ") != Text::npos;
}

void AppLaunch::RUNPROGRAM(const std::string& pProgram, const std::vector<Text>& pArguments,
                           const std::string& pFolder, bool pWait) {
  const pid_t child = startProgram(pProgram, pArguments, pFolder);
  if (pWait) {
    waitForExit(child);
  } else {
    releaseChild(child);
  }
}

Text AppLaunch::hChooseExecutable(StartRequest& prRequest) {
  if (!prRequest.FORCE.empty()) return u"Apps\\" + prRequest.ID + u"\\Bin\\" + prRequest.FORCE;

  starter_.SHOWACTION(u"Suche Programmversion...");
  Text folder = u"Apps\\" + prRequest.ID + u"\\Bin\\";
  Text pattern = u"*.exe";
  if (const auto& database = starter_.DATABASE()) {
    try {
      if (prRequest.PARAMETERS.find(u"-SERVER") != Text::npos && upper(prRequest.ID) == u"DARVEL") {
        prRequest.ID = u"DARVELSERVER";
      }
      if (database->ENTRYEXISTS(prRequest.ID)) {
        const auto record = database->Entry(prRequest.ID);
        folder = u"Apps\\" + record->ITEM(u"START.FOLDER").toText() + u"\\Bin\\";
        pattern = record->ITEM(u"START.PATTERN").toText();
        prRequest.PARAMETERS = trim(prRequest.PARAMETERS) + u" " + record->ITEM(u"START.PARAMETERS").toText();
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
    windows_.DOEVENTS();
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
  if (pRequest.EXTRA) {
    pcExtra =
        windows_.INPBOX(u"Geben Sie für den Start von " + pRequest.ID +
                        u" falls gewünscht weitere Kommandozeilenparameter ein. Mit 'ABORT' können Sie die "
                        u"Ausführung abbrechen!");
    if (upper(pcExtra) == u"ABORT") windows_.ENDPROCESS();
  }
  if (pRequest.PROMPT && windows_.CONFIRM(u"Sind Sie sicher, daß Sie die Anwendung '" + pRequest.ID +
                                          u"' ausführen möchten?") == 7) {
    windows_.ENDPROCESS();
  }
}

void AppLaunch::hCreateShortcut(const StartRequest& pRequest) {
  starter_.SHOWACTION(u"Erstelle Desktop-Verknüpfung");
  bool made = false;
  trap("starter", [&] {
    made = API().LINK().CREATE(API().FOLDER().DESKTOP(), pRequest.ID, gBasePath + u"VixStarter.exe",
                               trim(pRequest.ID + u" " + pRequest.PARAMETERS));
  });
  // A shortcut that cannot be written is said, not passed over in silence.
  if (!made)
    windows_.ERRMSG(u"Die Desktop-Verknüpfung für '" + pRequest.ID + u"' konnte nicht erstellt werden.");
  windows_.ENDPROCESS();
  std::abort();  // an ending that returned
}

Text AppLaunch::hRefreshCache(const Text& pExecutable, const Text& pCache) {
  try {
    if (!FILETOOL().UPDATE(pExecutable, pCache)) return pCache;
  } catch (const VixError&) {
    return pCache;
  }
  const auto attempt = [&](const Text& pAction) {
    try {
      FILETOOL().MAKEDIR(STRING().URL().Path(pCache), false);
      starter_.SHOWACTION(pAction);
      return FileReplacement::COPY(winpath::toNative(pExecutable), winpath::toNative(pCache));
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

void AppLaunch::LAUNCH(StartRequest pRequest) {
  if (pRequest.ID.empty()) windows_.ENDPROCESS();

  const Text executable = SAFEID(pRequest.ID) ? hChooseExecutable(pRequest) : Text();
  bool found = !executable.empty();
  try {
    found = found && FILETOOL().EXISTS(executable);
  } catch (const VixError&) {
    found = false;
  }
  if (!found) {
    windows_.ERRMSG(u"Das gewünschte Programm '" + pRequest.ID +
                    u"' wurde nicht gefunden. Wenden Sie sich an Ihren Administrator. [E074]");
    windows_.ENDPROCESS();
  }
  starter_.SHOWFILE(u"Version " + STRING().URL().PREFIX(executable));

  Text extra;
  hAsk(pRequest, extra);
  if (pRequest.LINK) hCreateShortcut(pRequest);

  const double delay = roundHalfEven(pRequest.PREDELAY);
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
    const Text startPath = hRefreshCache(file, CACHEFILE(pRequest.ID));
    const std::string program =
        startPath == file ? (binFolder / winpath::toNative(file)).string() : winpath::toNative(startPath);

    Text arguments = pRequest.PARAMETERS;
    if (!extra.empty()) arguments += u" " + extra;
    if (pRequest.WAIT) starter_.SHOWACTION(u"Warte auf Beendigung von " + pRequest.ID);
    runner_(program, splitArguments(arguments), binFolder.string(), pRequest.WAIT);
  } catch (const std::exception&) {
    // a start that fails ends the process like one that succeeds
  }
  windows_.ENDPROCESS();
  std::abort();  // an ending that returned
}

}  // namespace vix
