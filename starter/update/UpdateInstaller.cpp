/*
 * Installs a selected update list in two passes: hDownload fetches each remaining line into
 * "_update\" below the suite root and checks its digest when digests are required, then hInstall
 * copies each fetched file over its installed place. A new starter gets a free random name and a
 * starter window module a lower-case name. install asks the size question, creates the folder,
 * runs both passes in that order and removes the folder at the end. failures_ counts lines that
 * failed without ending the run, and only a run with none stores the list stamp as the last update
 * check. When quiet_ is set, fixed rules take the place of the questions.
 */
#include "starter/update/UpdateInstaller.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

#include "corelib/cls_Registry.h"
#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "files/mdl_FileTool.h"
#include "platform/os/CopyFile.h"
#include "platform/os/FileTools.h"
#include "platform/os/PathChange.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"
#include "starter/check/FileReplacement.h"
#include "starter/flow/StarterContext.h"
#include "starter/flow/mdl_Startup.h"

namespace vix::starter {

namespace {

constexpr const char16_t* kUpdateFolder = u"_update\\";
// Compared with the upper-cased line path, so the list's case does not matter.
constexpr const char16_t* kStarterFile = u"APPS\\STARTER\\BIN\\VIXSTARTER.EXE";
// A new starter's window module, "libvixstarterui-<stamp>.so", beside the starters.
constexpr const char16_t* kStarterFolder = u"APPS\\STARTER\\BIN\\";
constexpr const char16_t* kStarterModulePrefix = u"LIBVIXSTARTERUI-";
constexpr const char16_t* kStarterModuleEnd = u".SO";

// Example: "Apps\Starter\Bin\libvixstarterui-abc.so" matches; the size test requires a non-empty
// stamp between prefix and ".SO", and the search from the folder's end refuses any subfolder.
bool isStarterModule(const Text& pPath) {
  const Text path = upper(pPath);
  const Text folder = kStarterFolder;
  const Text prefix = folder + kStarterModulePrefix;
  const Text end = kStarterModuleEnd;
  return path.size() > prefix.size() + end.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         path.compare(path.size() - end.size(), end.size(), end) == 0 &&
         path.find(u'\\', folder.size()) == Text::npos;
}

constexpr const char16_t* kFolderError =
    u"Der temporäre Ordner für die Aktualisierung konnte nicht angelegt werden! Möglicherweise verfügen Sie "
    u"nicht über die erforderlichen Berechtigungen! [E079]";
constexpr const char16_t* kAbortQuestion =
    u"Es wurden bereits ein oder mehrere Dateien aktualisiert! Wenn Sie jetzt abbrechen kann es sein, dass "
    u"die "
    u"Installation beschädigt wird! Wollen Sie trotzdem abbrechen?";

constexpr int32_t kClosed = 0;  // the question was closed without a button
constexpr int32_t kYes = 6;
constexpr int32_t kNo = 7;

Text replaceAll(Text pText, const Text& pFind, const Text& pWith) {
  size_t at = 0;
  while ((at = pText.find(pFind, at)) != Text::npos) {
    pText.replace(at, pFind.size(), pWith);
    at += pWith.size();
  }
  return pText;
}

Text number(int64_t pValue) {
  return fromUtf8(std::to_string(pValue));
}

// A size as the whole number the download is given.
int32_t wholeNumber(double pValue) {
  // Rounds half to even, then clamps: 2.5 gives 2, NaN and values up to 0 give 0, anything at or
  // above the int32 maximum gives that maximum.
  const double value = roundHalfEven(pValue);
  if (!(value > 0)) return 0;
  return value >= std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(value);
}

// A sum of sizes as the download's 32-bit progress figures take it.
int32_t progressFigure(int64_t pValue) {
  // Example: 3000000000 becomes 2147483647, and a negative sum becomes 0.
  return static_cast<int32_t>(std::clamp<int64_t>(pValue, 0, std::numeric_limits<int32_t>::max()));
}

// One file by its exact name (the file tools' DELETE would take "*" and "?" as wildcards).
void removeFile(const Text& pFile) {
  trap("starter", [&] { os::removeFile(winpath::toNative(pFile)); });
}

}  // namespace

UpdateInstaller::UpdateInstaller(StarterContext& prStarter, StarterWindows& prWindows,
                                 StarterDownload& prDownload, StarterProgress& prProgress)
    : starter_(prStarter), windows_(prWindows), download_(prDownload), progress_(prProgress) {
  // One generator for all installers, seeded once; each draw is 0 to 999.
  drawNumber = [] {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 999)(generator);
  };
}

Text UpdateInstaller::downloadAddress(const Text& pBase, const Text& pPath) {
  Text address = pBase + replaceAll(pPath, u"\\", u"/");
  address = replaceAll(address, u"//", u"/");
  return replaceAll(address, u":/", u"://");
}

bool UpdateInstaller::hAbortQuestion(bool pClosedEnds) {
  const int32_t answer = windows_.message(kAbortQuestion, 4, u"Sicher?", u"QUESTION");
  // Yes aborts; a closed question aborts only when pClosedEnds is set.
  return answer == kYes || (pClosedEnds && answer == kClosed);
}

bool UpdateInstaller::hDownload(UpdateList& prList, const UpdateSource& pSource) {
  // Tells the driver before any download whether the stored files will be checked against digests.
  download_.hashStoredFiles(prList.needsDigests);
  int32_t fileNumber = 0;
  int64_t sizeDone = 0;
  for (size_t i = 1; i < prList.files.size(); ++i) {
    if (prList.files[i].empty()) continue;
    const UpdateList::Line line = UpdateList::splitLine(prList.files[i]);
    const Text target = replaceAll(gBasePath + kUpdateFolder + line.path, u"\\\\", u"\\");
    const Text address = downloadAddress(prList.url, line.path);
    const std::optional<int64_t> size = UpdateList::fileSize(line.size);
    // fileNumber counts only non-empty lines, matching the driver's "file n of needed" figures.
    ++fileNumber;

    bool stored = false;
    // A size outside the allowed range is never fetched and fails the line below like a failed
    // download.
    if (!size) {
      std::fprintf(stderr,
                   "VixStarter: update file not fetched (its size is negative or %lld bytes or more): %s\n",
                   static_cast<long long>(UpdateList::kMostFileSize) + 1, toUtf8(line.path).c_str());
    } else if (pSource.allowed(address)) {
      trap("starter", [&] {
        stored =
            download_
                .download(address, target, parseDate(line.stamp).value_or(0), progressFigure(*size),
                          fileNumber, prList.needed, progressFigure(sizeDone), wholeNumber(prList.totalSize),
                          false, prList.userName, prList.password, line.path)
                .isTrue();
      });
    } else {
      std::fprintf(stderr, "VixStarter: update file not fetched (address not allowed): %s\n",
                   toUtf8(address).c_str());
    }
    if (stored && prList.needsDigests) {
      const std::string expected = UpdateList::sha256Of(line.digest);
      // A missing digest refuses the file as surely as a wrong one.
      if (expected.empty() || download_.storedDigest(target) != expected) {
        std::fprintf(
            stderr,
            "VixStarter: update file refused (its content does not have the digest of its line): %s\n",
            toUtf8(line.path).c_str());
        stored = false;
      }
    }
    if (!stored) {
      // A user abort removes the partial target, closes the window and ends the whole
      // installation; the update folder stays.
      if (download_.isAborted()) {
        removeFile(target);
        trap("starter", [&] { download_.downloadClose(); });
        return false;
      }
      if (!quiet_) {
        const Text question =
            u"Beim Versuch das Update herunterzuladen ist ein Fehler aufgetreten. Überprüfen Sie Ihre "
            u"Internetverbindung und versuchen Sie es ggf. später erneut! Datei: " +
            address + u" => " + target +
            u" [E080] - Wollen Sie jetzt versuchen, zumindest die restlichen Updates zu installieren?";
        // Only an explicit no ends the run; any other answer goes on with the next line.
        if (windows_.message(question, 4, u"Download fehlgeschlagen", u"QUESTION") == kNo) {
          trap("starter", [&] { download_.downloadClose(); });
          return false;
        }
      }
      ++failures_;
      // The emptied line is skipped by hInstall, so a failed download is never copied.
      prList.files[i].clear();
      removeFile(target);
    }
    // Failed lines still advance the done size, so the progress keeps moving.
    sizeDone += size.value_or(0);
  }
  trap("starter", [&] { download_.downloadClose(); });
  return true;
}

Text UpdateInstaller::hStarterName() {
  // Tries up to kNameDraws random numbers; empty when every drawn name already exists.
  for (int draw = 0; draw < kNameDraws; ++draw) {
    const Text name = gBasePath + u"APPS\\STARTER\\BIN\\VixStarter-" + number(drawNumber()) + u".exe";
    if (!FILETOOL().EXISTS(name)) return name;
  }
  return {};
}

bool UpdateInstaller::hCopy(const Text& pSource, const Text& pTarget, const Text& pStamp) {
  try {
    const std::string source = winpath::toNative(pSource);
    const std::string target = winpath::toNative(pTarget);
    if (const std::optional<double> date = parseDate(pStamp)) {
      // The source file gets the line's date before it is moved into place.
      trap("starter", [&] { mdl_FileTool::FILEDATESET(pSource, mdl_FileTool::kAllStamps, *date); });
    }
    const std::optional<mode_t> from = os::plainFileMode(source);
    if (!from) return false;
    const std::optional<mode_t> to = os::plainFileMode(target);
    // The target's mode is kept when it exists; otherwise the source's is used.
    mode_t mode = to ? *to : *from;
    const bool executable =
        (to && (*to & 0111) != 0) || (*from & 0111) != 0 || upper(right(pTarget, 4)) == u".EXE";
    // Adds execute wherever read is allowed. Example: 0644 gives (0644 & 0444) >> 2 = 0111, so the
    // mode becomes 0755.
    if (executable) mode |= (mode & 0444) >> 2;
    if (!os::setMode(source, mode)) return false;
    // A VixError raised while replacing the target ends in the catch below and returns false.
    FileReplacement copy(source, target);
    copy.commit();
    return true;
  } catch (const VixError& e) {
    // The question that follows can only guess (a file still open); the reason goes first.
    std::fprintf(stderr, "VixStarter: update file not installed: %s (%s)\n", toUtf8(pTarget).c_str(),
                 e.description().c_str());
    return false;
  }
}

bool UpdateInstaller::hInstall(UpdateList& prList) {
  progress_.openWindow(u"Aktualisierungen werden installiert", u"Installiere", prList.needed);
  int32_t fileNumber = 0;
  for (size_t i = 1; i < prList.files.size(); ++i) {
    if (prList.files[i].empty()) continue;
    const UpdateList::Line line = UpdateList::splitLine(prList.files[i]);
    ++fileNumber;
    progress_.setValue(fileNumber);
    windows_.doEvents();
    if (progress_.isAborted()) {
      // An abort at the first file ends at once; later ones are ignored when quiet and otherwise
      // confirmed with the abort question.
      if (fileNumber < 2 || (!quiet_ && hAbortQuestion(false))) {
        progress_.closeWindow();
        return false;
      }
    }

    const Text source = gBasePath + kUpdateFolder + line.path;
    Text target = gBasePath + line.path;
    // The new starter is written under a free numbered name beside the old one instead of over
    // VIXSTARTER.EXE; no free name fails only this line.
    if (upper(line.path) == kStarterFile) {
      target = hStarterName();
      if (target.empty()) {
        std::fprintf(stderr, "VixStarter: no free name for the new starter in Apps\\Starter\\Bin\\\n");
        ++failures_;
        continue;
      }
    } else if (isStarterModule(line.path)) {
      // The stamp in the module's name is the build's, in lower case: the new starter looks
      // for exactly that name, whatever case the list gives it.
      const size_t folder = Text(kStarterFolder).size();
      // Example: "Apps\Starter\Bin\LibVixStarterUI-ABC.so" keeps the folder part and becomes
      // ".../libvixstarterui-abc.so".
      target = gBasePath + line.path.substr(0, folder) + lower(line.path.substr(folder));
    }
    if (!FILETOOL().EXISTS(source)) {
      ++failures_;
      continue;
    }
    bool copied = false;
    // The folder is made again before each attempt. Quiet: the first failure has retries 0, so
    // with kQuietRetries N there are N + 1 attempts, one second apart, fewer once the quiet bound
    // has passed.
    for (int retries = 0;;) {
      FILETOOL().MAKEDIR(STRING().URL().Path(target), false);
      if (hCopy(source, target, line.stamp)) {
        copied = true;
        break;
      }
      if (quiet_) {
        if (retries++ == kQuietRetries || download_.quietTimeUp()) break;
        windows_.wait(1);
        continue;
      }
      const Text question =
          u"Die Datei '" + target +
          u"' konnte nicht aktualisiert werden. Möglicherweise ist die Datei noch göffnet! Bitte "
          u"schließen Sie alle offenen Programme. Wollen Sie es nun erneut veruschen?";
      // A question closed without a button ends the installation as a no to the retry and a
      // yes to the abort would: asked again, a run whose dialog script has no line left would
      // ask without end.
      const int32_t answer = windows_.message(question, 4, u"Sicher?", u"QUESTION");
      // Yes or any other code retries; only no and closed reach the end test.
      if (answer != kNo && answer != kClosed) continue;
      if (fileNumber < 2 || answer == kClosed || hAbortQuestion(true)) {
        progress_.closeWindow();
        return false;
      }
    }
    // After a copy the fetched file and its folder are removed; a line given up on counts as a
    // failure without ending the run.
    if (copied) {
      removeFile(source);
      trap("starter", [&] { FILETOOL().REMOVEDIR(STRING().URL().Path(source)); });
    } else {
      ++failures_;
    }
  }
  progress_.closeWindow();
  return true;
}

bool UpdateInstaller::install(UpdateList& prList, const UpdateSource& pSource) {
  quiet_ = starter_.UPDATEMODE == 2;
  failures_ = 0;
  const Text folder = gBasePath + kUpdateFolder;

  // Silent or quiet runs skip the question; any answer but yes removes the update folder and
  // installs nothing.
  if (!starter_.SILENT && !quiet_) {
    const Text question = u"Es sind insgesamt für " + number(prList.needed + prList.fetched) +
                          u" Dateien Aktualisierungen verfügbar. Die Gesamtgröße des Updates beträgt " +
                          FILETOOL().SIZEFORMAT(prList.totalSize) +
                          u". Wollen Sie das Update jetzt installieren?";
    if (windows_.message(question, 4, u"Update verfügbar!", u"QUESTION") != kYes) {
      FILETOOL().DELTREE(folder, false);
      return false;
    }
  }

  FILETOOL().MAKEDIR(folder, false);
  // ISPATH is checked because MAKEDIR's own result is not used.
  if (!FILETOOL().ISPATH(folder)) {
    if (!quiet_) trap("starter", [&] { windows_.errorMessage(kFolderError); });
    return false;
  }

  // A download pass that ends early leaves the update folder in place.
  if (!hDownload(prList, pSource)) return false;
  if (!hInstall(prList)) return false;

  FILETOOL().DELTREE(folder, false);
  // Only a run without a single failure records the list stamp; the result is true either way.
  if (failures_ == 0) {
    trap("starter", [&] {
      REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Tools\\Starter\\LastUpdateCheck",
                                   prList.stamp());
    });
  }
  return true;
}

}  // namespace vix::starter
