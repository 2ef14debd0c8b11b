#include "starter/update/UpdateChecker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Trap.h"
#include "starter/flow/StarterTime.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/flow/tmp_StarterContext.h"
#include "starter/update/UpdateInstaller.h"
#include "starter/update/UpdateTrust.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APISystem.h"

namespace vix {

namespace {

constexpr const char16_t* kNoSource =
    u"Beim Versuch Updates zu suchen ist ein Fehler aufgetreten. Die Update-Quelle scheint nicht korrekt zu "
    u"sein [E076]";
constexpr const char16_t* kServerError = u"Beim Versuch Updates zu empfangen ist ein Fehler aufgetreten: ";
constexpr const char16_t* kNoUpdates =
    u"Es wurden keine Updates gefunden - Ihre Installation ist auf dem aktuellsten Stand";

Text environment(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? fromUtf8(value) : Text();
}

}  // namespace

const char16_t* const UpdateChecker::kUntrusted =
    u"Beim Versuch Updates zu empfangen ist ein Fehler aufgetreten. Die Antwort der Update-Quelle konnte "
    u"nicht als echt bestätigt werden (Signatur fehlt, ist ungültig oder abgelaufen) - es wurden keine "
    u"Dateien aktualisiert [E081]";

UpdateChecker::UpdateChecker(tmp_StarterContext& prStarter, StarterWindows& prWindows,
                             StarterDownload& prDownload, StarterProgress& prProgress)
    : starter_(prStarter), windows_(prWindows), download_(prDownload), progress_(prProgress) {}

std::vector<Text> UpdateChecker::LOCALAPPLICATIONS() {
  std::vector<Text> names;
  trap("starter", [&] {
    const std::vector<Text> folders = FILETOOL().CONTENT(gBasePath + u"APPS\\*.*", true, false, true);
    for (size_t i = 1; i < folders.size(); ++i) names.push_back(upper(STRING().URL().PATHLAST(folders[i])));
  });
  return names;
}

Text UpdateChecker::hFetch(const Text& pAddress) {
  Text answer;
  trap("starter", [&] {
    const StarterDownload::Result result =
        download_.DOWNLOAD(pAddress, u"DIRECT", 0, 0, 0, 0, 0, 0, true, u"", u"", u"");
    if (result.KIND == StarterDownload::Result::Kind::text) answer = result.CONTENT;
  });
  return answer;
}

Text UpdateChecker::QUERY(const UpdateSource& pSource) {
  if (pSource.HOST.empty()) return {};
  Text computer, user;
  trap("starter", [&] { computer = API().SYSTEM().COMPUTER(); });
  trap("starter", [&] { user = API().SYSTEM().USER(); });
  const Text domain = environment("USERDOMAIN");
  const int version = starter_.TRAITS().alt() ? 1 : 2;
  Text answer = hFetch(pSource.QUERY(pSource.BASE(true), computer, user, domain, version, gBeta));
  if (answer.empty() && pSource.ALLOWHTTP) {
    answer = hFetch(pSource.QUERY(pSource.BASE(false), computer, user, domain, version, gBeta));
  }
  return answer;
}

bool UpdateChecker::SELECT(UpdateList& prList, const std::vector<Text>& pApplications) {
  const double last = starter_.SETTINGS().UPDATECHECKLAST;
  const int32_t entries = static_cast<int32_t>(prList.FILES.size()) - 1;
  progress_.OPEN(u"Überprüfe, für welche Dateien Aktualisierungen vorliegen...", u"Prüfe Dateien", entries);
  for (int32_t i = 1; i <= entries; ++i) {
    progress_.VALUE(i);
    windows_.DOEVENTS();
    if (progress_.ABORTED()) {
      progress_.CLOSE();
      return false;
    }
    Text& entry = prList.FILES[static_cast<size_t>(i)];
    if (entry.empty()) continue;
    const UpdateList::Line line = UpdateList::SPLIT(entry);

    bool needed = false;
    bool fetched = false;
    trap("starter", [&] {
      const Text refusal = UpdateList::REFUSAL(line.PATH);
      if (!refusal.empty()) {
        std::fprintf(stderr, "VixStarter: update line not used (%s): %s\n", toUtf8(refusal).c_str(),
                     toUtf8(entry).c_str());
        return;
      }
      if (prList.needsDigests && UpdateList::sha256Of(line.digest).empty()) {
        std::fprintf(stderr, "VixStarter: update line not used (no sha256 digest): %s\n",
                     toUtf8(entry).c_str());
        return;
      }
      const std::optional<double> stamp = parseDate(line.STAMP);
      if (!stamp || *stamp < last) return;

      const Text path = upper(line.PATH);
      if (path.compare(0, 5, u"APPS\\") == 0) {
        const size_t end = path.find(u'\\', 5);
        if (end != Text::npos && end > 5 &&
            std::find(pApplications.begin(), pApplications.end(), path.substr(5, end - 5)) ==
                pApplications.end()) {
          return;
        }
      }
      const Text local = gBasePath + line.PATH;
      const Text copy = gBasePath + u"_update\\" + line.PATH;
      if (FILETOOL().EXISTS(local)) {
        needed = starterStamp(FILETOOL().DATETIME(local, false)) < line.STAMP;
      } else if (FILETOOL().EXISTS(copy) && starterStamp(FILETOOL().DATETIME(copy, false)) >= line.STAMP) {
        fetched = true;
      } else {
        needed = true;
      }
    });
    if (needed) {
      ++prList.NEEDED;
      prList.TOTALSIZE += val(line.SIZE);
    } else if (fetched) {
      ++prList.FETCHED;
    } else {
      entry.clear();
    }
  }
  progress_.CLOSE();
  return true;
}

bool UpdateChecker::UPDATECHECK() {
  if (starter_.SILENT && starter_.UPDATEMODE == 1) starter_.UPDATEMODE = 2;
  const bool quiet = starter_.UPDATEMODE == 2;

  try {
    download_.LOADTEST();
  } catch (const VixError& error) {
    trap("starter", [&] { windows_.ERRMSG(fromUtf8(error.description())); });
    return false;
  }

  const std::vector<Text> applications = LOCALAPPLICATIONS();
  if (starter_.UPDATEMODE == 3) {
    Text text;
    for (const Text& name : applications) text += u"Bin\\" + name + u"\r\n";
    trap("starter", [&] { windows_.TEXT(text, u"Updatefähige Anwendungen"); });
  }

  const UpdateSource source = UpdateSource::READ();
  const Text answer = QUERY(source);
  if (answer.empty() || answer.find(u"Error 404") != Text::npos) {
    if (!quiet) trap("starter", [&] { windows_.ERRMSG(kNoSource); });
    return false;
  }
  if (answer.compare(0, 4, u"ERR:") == 0) {
    if (!quiet)
      trap("starter",
           [&] { windows_.ERRMSG(kServerError + Text(u"\r\n\r\n") + answer.substr(4) + u" [E078]"); });
    return false;
  }

  UpdateList list = UpdateList::PARSE(answer);
  trap("starter", [&] { download_.DOWNLOADCLOSE(); });

  UpdateTrust trust = UpdateTrust::read();
  if (trust.active()) {
    // The answer came as one character per byte: toAnsi gives back exactly the bytes received.
    const std::string refusal = trust.refusal(toAnsi(answer), list.STAMP(), updatesign::nowSeconds());
    if (!refusal.empty()) {
      std::fprintf(stderr, "VixStarter: update answer refused: %s\n", refusal.c_str());
      if (!quiet) trap("starter", [&] { windows_.ERRMSG(kUntrusted); });
      return false;
    }
    trust.accept(list.STAMP());
    list.needsDigests = true;
  }

  if (list.FILES.size() > 1) {
    const std::optional<double> stamp = parseDate(list.STAMP());
    if (stamp && *stamp <= starter_.SETTINGS().UPDATECHECKLAST) return false;
  }

  if (!SELECT(list, applications)) return false;

  if (list.NEEDED == 0 && list.FETCHED == 0) {
    if (!quiet) trap("starter", [&] { windows_.MESSAGE(kNoUpdates, 0, u"Info", u""); });
    trap("starter", [&] { FILETOOL().DELTREE(gBasePath + u"_update\\", false); });
    return false;
  }
  return UpdateInstaller(starter_, windows_, download_, progress_).INSTALL(list, source);
}

}  // namespace vix
