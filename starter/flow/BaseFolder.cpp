#include "starter/flow/BaseFolder.h"

#include <cstdlib>

#include "corelib/cls_Registry.h"
#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/os/OwnProcess.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/CommandLineScanner.h"
#include "starter/flow/mdl_Startup.h"

namespace vix::starter {

namespace {

constexpr char16_t kMarker[] = u"VixRoot.inf";

Text environment(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? winpath::acceptPath(fromUtf8(value)) : Text();
}

Text machineValue(const Text& pKey) {
  return winpath::acceptPath(REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, pKey, u"", 1000));
}

Text userValue(const Text& pKey) {
  return winpath::acceptPath(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, pKey, u"", 1000));
}

Text developerRoot() {
  const Text setting = environment("VIX_DEV_ROOT");
  return setting.empty() ? Text(u"J:\\Projekte\\VixSuite\\") : setting;
}

}  // namespace

BaseFolder::BaseFolder(Text pCommandLine, StarterWindows* pWindows)
    : commandLine_(std::move(pCommandLine)), windows_(pWindows) {}

Text BaseFolder::hCut(const Text& pText) {
  if (!pText.empty() && pText.front() == u'"') {
    const size_t close = pText.find(u'"', 1);
    return close == Text::npos ? pText.substr(1) : pText.substr(1, close - 1);
  }
  return pText.substr(0, pText.find(u' '));
}

Text BaseFolder::hParentFolder() {
  cls_StringURL& url = STRING().URL();
  return url.Path(url.PATHPURE(winpath::currentFolder()));
}

Text BaseFolder::candidate() {
  if (!handedSuite.empty()) return winpath::acceptPath(fromUtf8(handedSuite));
  if (FILETOOL().EXISTS(u"..\\vixbeta.inf")) gBeta = true;
  const Text& line = commandLine_;
  if (CommandLineScanner::contains(line, u"-LOCALROOT")) {
    return winpath::acceptPath(hCut(trim(CommandLineScanner::after(line, u"-LOCALROOT "))));
  }
  if (CommandLineScanner::contains(line, u"-BASEPATH")) {
    return winpath::acceptPath(hCut(trim(CommandLineScanner::after(line, u"-BASEPATH"))));
  }
  if (CommandLineScanner::contains(line, u"-DEV")) return developerRoot();
  const auto firstOf = [](std::initializer_list<Text (*)()> pSources) {
    for (auto source : pSources) {
      if (Text value = source(); !value.empty()) return value;
    }
    return Text();
  };
  Text found;
  if (gBeta) {
    found = firstOf({[] { return environment("MORVANE_BETA"); },
                     [] { return machineValue(u"Software\\Morvane\\Config\\BasePath-Beta"); }});
  } else {
    found = firstOf({[] { return environment("KEL_MORVANE"); }, [] { return environment("MORVANE"); },
                     [] { return machineValue(u"Software\\Quillmark\\Morvane\\Config\\BasePath"); },
                     [] { return machineValue(u"Software\\Morvane\\Config\\BasePath"); },
                     [] { return userValue(u"Software\\Morvane\\Config\\BasePath"); }});
  }
  return found.empty() ? hParentFolder() : found;
}

bool BaseFolder::hFolderLoop() {
  for (;;) {
    const Text chosen = windows_->folder(u"Ordner zur Morvane Suite wählen");
    if (chosen.empty()) return false;
    if (FILETOOL().EXISTS(chosen + kMarker)) {
      gBasePath = chosen;
      break;
    }
    windows_->errorMessage(
        u"Der gewählte Ordner scheint nicht korrekt zu sein! Die Datei VixRoot.inf wurde dort nicht "
        u"gefunden! "
        u"Wählen Sie einen anderen Ordner");
  }
  REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\BasePath", gBasePath);
  REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Config\\BasePath", gBasePath);
  return true;
}

bool BaseFolder::GETBASEPATH(bool pShowErrors, bool pChangeDir) {
  gBasePath = STRING().URL().PATHNORM(candidate());
  if (gBasePath.empty()) gBasePath = u"\\";
  if (!FILETOOL().ISPATH(gBasePath)) {
    if (!pShowErrors) return false;
    windows_->systemMessage(u"Morvane Base Path (" + gBasePath +
                                u") verweist nicht auf ein gültiges Verzeichnis! (Kommandozeile: " +
                                commandLine_ + u")",
                            true);
    windows_->endProcess();
  }
  if (!FILETOOL().EXISTS(gBasePath + kMarker)) {
    if (!pShowErrors) return false;
    if (!handedSuite.empty()) {
      // The administrator agreed to this folder: no other is asked for or recorded.
      windows_->systemMessage(u"Die Morvane Suite wurde im übergebenen Ordner nicht gefunden: " + gBasePath,
                              true);
      windows_->endProcess();
    }
    const int32_t answer = windows_->message(
        u"Die Morvane Suite konnte nicht gefunden werden. Der Pfad zum Programmordner wird normalerweise "
        u"über das "
        u"Installationsprogramm eingestellt. Wollen Sie ihn jetzt festlegen, um fortfahren zu können?",
        4, u"FEHLER: Morvne Suite Ordner nicht gefunden!", u"Ico\\32\\Computer\\Signs\\Critical.ico");
    if (answer == 7 || !hFolderLoop()) return false;
  }
  if (pChangeDir && !gBasePath.empty()) {
    // The path layer resolves the drive letter, so one change sets drive and folder. Its
    // outcome is not tested: the folder was found to exist a moment ago.
    trap("starter", [&] {
      if (!os::changeWorkingFolder(winpath::toNative(gBasePath))) return;
    });
  }
  return true;
}

}  // namespace vix::starter
