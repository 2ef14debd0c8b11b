/*
 * Brings the system components in line with the suite's component files in two passes. check walks
 * each folder of a ComponentTree. It picks a kind per file from the folder name and the extension,
 * and compares modification times or stored stamps. It returns entries of the form
 * KIND/source/target or ERROR/path/reason. execute opens each source again inside the tree and
 * carries its entry out, returning ERROR entries for failed imports and stamps. SYSTEMUPDATE loops
 * over check, the windows and execute until nothing fails or the user stops. Stamps are kept per
 * file name under a machine-hive key.
 */
#include "starter/check/InstallationCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "corelib/cls_Registry.h"
#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/os/FileStatus.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "starter/check/ComponentTree.h"
#include "starter/check/Elevation.h"
#include "starter/check/FileReplacement.h"
#include "starter/flow/StarterContext.h"
#include "starter/flow/StarterTime.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APIFolder.h"
#include "winui/services/cls_APISystem.h"

namespace vix::starter {

namespace {

constexpr const char16_t* kRightsMessage =
    u"Ihnen fehlen die erforderlichen Berechtigungen - Fragen Sie Ihren Administrator!";
constexpr const char16_t* kInUseMessage =
    u"Die Datei ist derzeit in Verwendung oder schreibgeschützt und kann nicht aktualisiert werden!";
constexpr const char16_t* kImportFailed = u"Der Import in die Registrierung ist fehlgeschlagen: ";
constexpr const char16_t* kStampFailed =
    u"Die Installation konnte in der Registrierung nicht vermerkt werden und bleibt offen!";
constexpr const char16_t* kOutsideTree =
    u"Die Datei liegt nicht mehr im Ordner der Suite und wird nicht verwendet!";
constexpr const char16_t* kCorePackages[] = {u"kel_core_rt.msi", u"kel_core_rtai.msi", u"vix_core_rt.msi",
                                             u"vix_core_rtai.msi", u"vix_core.msi"};

std::vector<Text> fields(const Text& pEntry) {
  std::vector<Text> result;
  size_t start = 0;
  for (;;) {
    const size_t slash = pEntry.find(u'/', start);
    // Every "/" splits, so a path in an entry must not hold one; entryText sees to that for
    // reasons.
    result.push_back(pEntry.substr(start, slash == Text::npos ? Text::npos : slash - start));
    if (slash == Text::npos) break;
    start = slash + 1;
  }
  // Short entries are padded to three fields: "INSTALL/a.msi" gives {"INSTALL", "a.msi", ""}, so
  // f[2] always exists.
  result.resize(std::max<size_t>(result.size(), 3));
  return result;
}

// The modification time of an existing file to the second (the resolution the comparison of
// source and target has always had), nothing for a missing one. One look-up of the path: the
// check runs on every start, over every component file.
std::optional<int64_t> modifiedSecond(const Text& pFile) {
  try {
    return os::modifiedSeconds(winpath::toNative(pFile));
  } catch (const VixError&) {
    return std::nullopt;
  }
}

// A text for the last field of an entry: the window splits entries at "/", which a reason that
// names a native path holds.
Text entryText(Text pText) {
  // "/home/x" becomes "\home\x".
  std::replace(pText.begin(), pText.end(), u'/', u'\\');
  return pText;
}

// The suite root, the current folder, which the base-folder search made it.
std::string suiteRoot() {
  std::error_code error;
  // The error_code overload returns an empty path on failure instead of raising.
  return std::filesystem::current_path(error).string();
}

bool installerSucceeded(int32_t pCode) {
  // Any other code leaves the stamp unstored, so the package is listed again.
  return pCode == 0 || pCode == 3010 || pCode == 1641;
}

}  // namespace

InstallationCheck::InstallationCheck(StarterContext& prStarter, StarterWindows& prWindows)
    : starter_(prStarter), windows_(prWindows) {}

bool InstallationCheck::developerMachine() {
  const char* user = std::getenv("VIX_DEV_USER");
  // An unset or empty variable falls back to the built-in name. Both sides are upper-cased, so
  // letter case does not matter.
  const Text developer = upper(fromUtf8(user && *user ? user : "TOBRIN"));
  if (upper(API().SYSTEM().USER()) == developer) return true;
  const char* marker = std::getenv("VIX_DEV_MARKER");
  std::error_code ignored;
  // An error from exists is ignored and counts as no marker.
  return marker && *marker &&
         std::filesystem::exists(winpath::toNative(winpath::acceptPath(fromUtf8(marker))), ignored);
}

Text InstallationCheck::hStamp(const Text& pFile) {
  return starterStamp(FILETOOL().DATETIME(pFile, true));
}

Text InstallationCheck::hInstalledStampKey(const Text& pFile) {
  // The key holds only the file name, so files of the same name in different folders share one
  // stamp.
  return u"Software\\Morvane\\Update\\" + STRING().URL().FILE(pFile);
}

std::vector<Text> InstallationCheck::check() {
  starter_.SHOWACTION(u"Prüfe Installation...");
  ComponentTree tree(suiteRoot());
  const std::vector<Text> folders = tree.folders();
  windows_.doEvents();
  std::vector<Text> actions;

  const Text probe = API().FOLDER().WINROOT() + u"admin-check.dat";
  // Writing and deleting a probe in the Windows folder decides rights for every entry: if either
  // step fails, each pending action becomes an ERROR entry.
  bool writable = FILETOOL().STOREBINARY(probe, u"OK", false);
  if (!FILETOOL().DELETE(probe, false)) writable = false;

  const Text system = API().FOLDER().SYSTEM();
  for (const Text& folder : folders) {
    const Text name = upper(STRING().URL().PATHLAST(folder));
    // A "REGISTERNE" folder registers only when the target is missing, "STATIC" copies, and any
    // other folder registers.
    const Text mode = name == u"REGISTERNE" ? u"REGISTERNE" : name == u"STATIC" ? u"COPY" : u"REGISTER";
    for (const Text& source : tree.files(folder)) {
      Text kind = mode;
      Text target;
      starter_.SHOWFILE(source);

      const Text extension = upper(STRING().URL().POSTFIX(source));
      const Text file = STRING().URL().FILE(source);
      bool deleted = false;
      if (extension == u"LIB" || extension == u"EXP" || extension == u"OCA") {
        // These build leftovers are removed from the tree; deleted keeps the now-missing file from
        // being dated.
        tree.remove(source);
        deleted = true;
        kind = u"IGNORE";
      } else if (extension == u"OCX") {
        // An OCX always registers into the system folder, whatever the folder's mode.
        kind = u"REGISTER";
        target = system + file;
      } else if (extension == u"VBL") {
        kind = u"REGISTRY";
      } else if (extension == u"DLL" || extension == u"SO") {
        // A support library of this platform is what a DLL is on Windows.
        target = system + file;
      } else if (extension == u"KEL-ARC") {
        kind = u"COPY";
        // The core folder comes from the machine hive, or the system folder when that value is
        // missing.
        target =
            REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, u"Software\\Morvane\\Core\\Path", system, 1000) +
            file;
      } else if (extension == u"MSI") {
        kind = u"INSTALL";
      } else {
        kind = u"IGNORE";
      }
      windows_.doEvents();
      const std::optional<int64_t> sourceTime = deleted ? std::nullopt : tree.modified(source);
      // A source without a time is ignored; this also keeps *sourceTime valid in the time
      // comparison below.
      if (!sourceTime) kind = u"IGNORE";

      const bool copies = kind == u"COPY" || kind == u"REGISTER" || kind == u"REGISTERNE";
      const std::optional<int64_t> targetTime = copies ? modifiedSecond(target) : std::nullopt;
      bool needed = false;
      if (kind == u"COPY" || kind == u"REGISTER") {
        // Times are whole seconds: a source at 100 and a target at 99 is copied, and equal times
        // are not.
        needed = !targetTime || *targetTime < *sourceTime;
      } else if (kind == u"REGISTERNE") {
        // A "REGISTERNE" target that exists is never refreshed, however old it is.
        needed = !targetTime;
      } else if (kind == u"INSTALL" || kind == u"REGISTRY") {
        const Text stamp = hStamp(source);
        const Text installed =
            REGISTRY().READ().STRINGVAL(HKEY_LOCAL_MACHINE, hInstalledStampKey(source), u"", 1000);
        // Stamps compare as text, so their order follows the format of starterStamp. No stored
        // stamp, or no own stamp, always counts as pending.
        needed = installed.empty() || stamp.empty() || stamp > installed;
      }
      if (!needed) continue;

      // The background services are asked to quit in the check pass already, for each pending
      // file.
      starter_.QUITSERVICES();
      // "REGISTERNE" is listed as "REGISTER", so execute copies and registers both alike.
      const Text entryKind = kind == u"COPY" ? u"COPY" : kind == u"REGISTERNE" ? u"REGISTER" : kind;
      if (kind == u"COPY" || kind == u"REGISTER" || kind == u"REGISTERNE") {
        // A target that exists but cannot be accessed is reported as in use, ahead of the rights
        // test.
        if (targetTime && !FILETOOL().ACCESS(target)) {
          actions.push_back(u"ERROR/" + target + u"/" + kInUseMessage);
        } else if (writable) {
          actions.push_back(entryKind + u"/" + source + u"/" + target);
        } else {
          actions.push_back(u"ERROR/" + source + u"/" + kRightsMessage);
        }
      } else {
        // Registry files and packages get no target field.
        actions.push_back(writable ? kind + u"/" + source : u"ERROR/" + source + u"/" + kRightsMessage);
      }
    }
  }
  return actions;
}

std::vector<Text> InstallationCheck::execute(const std::vector<Text>& pActions) {
  ComponentTree tree(suiteRoot());
  cls_StarterTools& tools = starter_.TOOLS();
  std::vector<Text> failures;
  for (const Text& entry : pActions) {
    const std::vector<Text> f = fields(entry);
    const Text& kind = f[0];
    const Text& source = f[1];
    const Text& target = f[2];
    starter_.SHOWFILE(STRING().URL().FILE(source) + u"...");
    starter_.SHOWACTION(u"Installiere...");
    const bool copies = kind == u"COPY" || kind == u"REGISTER";
    const bool runs = kind == u"REGISTRY" || kind == u"INSTALL";
    // The source is opened again inside the tree: what changed into a link out of it since the
    // check pass is neither copied nor handed to a tool.
    os::UniqueFd opened;
    // Only kinds that read the source open it; any other kind carries an empty descriptor.
    if (copies || runs) opened = tree.open(source);
    if (runs && !opened) {
      // A registry file or package that cannot be opened inside the tree is reported and skipped.
      failures.push_back(u"ERROR/" + source + u"/" + kOutsideTree);
      continue;
    }
    // A copy source that is gone raises, which ends the pass and SYSTEMUPDATE with it.
    if (copies && !opened) os::raiseFileError(ENOENT, winpath::toNative(source));
    if (kind == u"COPY") {
      // The copy reads from the descriptor's path, so the bytes come from the file opened inside
      // the tree.
      FileReplacement copy(os::descriptorPath(opened.get()), winpath::toNative(target));
      copy.commit();
    } else if (kind == u"REGISTER") {
      FileReplacement copy(os::descriptorPath(opened.get()), winpath::toNative(target));
      // The old component is unregistered only after the copy is complete, and the new one is
      // registered once it is in place.
      tools.UNREGISTER(target);
      copy.commit();
      tools.REGISTER(target);
    } else if (kind == u"REGISTRY") {
      // The stamp is taken before the import runs.
      const Text stamp = hStamp(source);
      if (tools.REGEDIT(source) != 0) {
        // A failing import with no reason from the tool gets a fixed one. entryText keeps the
        // reason from splitting the entry.
        const Text why = tools.problem().empty() ? Text(u"regedit.exe meldet einen Fehler") : tools.problem();
        failures.push_back(u"ERROR/" + source + u"/" + entryText(kImportFailed + why));
      } else if (!stamp.empty() &&
                 !REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, hInstalledStampKey(source), stamp)) {
        failures.push_back(u"ERROR/" + source + u"/" + kStampFailed);
      }
    } else if (kind == u"INSTALL") {
      const Text stamp = hStamp(source);
      const Text file = lower(STRING().URL().FILE(source));
      const bool core =
          std::find(std::begin(kCorePackages), std::end(kCorePackages), file) != std::end(kCorePackages);
      // Core packages are skipped on a developer's machine and get no stamp, so they stay pending.
      if (core && developerMachine()) continue;
      // A failing installer code adds no entry; only the stamp is withheld, so the next check
      // lists the package again.
      if (installerSucceeded(tools.install(source)) && !stamp.empty() &&
          !REGISTRY().STORE().STRINGVAL(HKEY_LOCAL_MACHINE, hInstalledStampKey(source), stamp)) {
        failures.push_back(u"ERROR/" + source + u"/" + kStampFailed);
      }
    }
  }
  starter_.SHOWFILE(u"");
  // With failures the closing texts are left out, and the caller shows the failures instead.
  if (!failures.empty()) return failures;
  starter_.SHOWACTION(u"Installation ist aktuell");
  // A half-second pause lets the closing text be seen, unless the start is silent.
  if (!starter_.SILENT) windows_.wait(0.5);
  return failures;
}

void InstallationCheck::SYSTEMUPDATE() {
  for (;;) {
    std::vector<Text> actions = check();
    // A user without rights is shown the administrator window before the list of pending actions.
    if (!isUserAnAdmin() && !actions.empty()) windows_.appAdmin();
    if (!actions.empty()) {
      const StarterWindows::UpdateChoice choice = windows_.updateNeeded(actions);
      // Retry starts over with a fresh check pass.
      if (choice.retry) continue;
      if (!choice.ok) windows_.endProcess();
    }
    // With nothing pending, execute still runs and shows the closing text.
    std::vector<Text> failures = execute(actions);
    if (failures.empty()) return;
    // What could not be recorded stays pending; the window says why and offers the check again.
    const StarterWindows::UpdateChoice choice = windows_.updateNeeded(failures);
    // Retry checks again, so a failure that has since been resolved drops out of the list.
    if (choice.retry) continue;
    if (!choice.ok) windows_.endProcess();
    return;
  }
}

}  // namespace vix::starter
