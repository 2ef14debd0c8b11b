/*
 * Runs the update check from the server's answer to the chosen files. UPDATECHECK tests the
 * download window, lists the local applications, reads the trust store and then asks the source
 * through query and hFetch. It refuses untrusted or "ERR:" answers, parses the list and lets
 * select mark each line as needed, already fetched or cleared, then hands the list to
 * UpdateInstaller. The download driver, windows and progress dialog are references held for the
 * object's whole life. Index 0 of the file list is never taken as a file line.
 */
#include "starter/update/UpdateChecker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Trap.h"
#include "starter/flow/StarterContext.h"
#include "starter/flow/StarterTime.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/update/UpdateInstaller.h"
#include "starter/update/UpdateTrust.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APISystem.h"

namespace vix::starter {

namespace {

// Shown when no answer came at all or the answer holds a "Error 404" page.
constexpr const char16_t* kNoSource =
    u"Beim Versuch Updates zu suchen ist ein Fehler aufgetreten. Die Update-Quelle scheint nicht korrekt zu "
    u"sein [E076]";
// The server's own words from an "ERR:" answer follow this text.
constexpr const char16_t* kServerError = u"Beim Versuch Updates zu empfangen ist ein Fehler aufgetreten: ";
constexpr const char16_t* kNoUpdates =
    u"Es wurden keine Updates gefunden - Ihre Installation ist auf dem aktuellsten Stand";

// The words of a signed "ERR:" answer as the user reads them: what follows "ERR:", without the
// signature and expiry lines.
Text signedWords(const std::string& pAnswer) {
  // With a signature, only the signed bytes are read; without one, the whole answer. Either way
  // reading starts at offset 4, past "ERR:".
  const std::optional<updatesign::SignedAnswer> split = updatesign::splitSignature(pAnswer);
  std::string text = split ? split->signedBytes : pAnswer;
  std::string words;
  // Walks the CRLF-separated lines; start = end + 2 skips the CRLF, and after the last line start
  // passes the size and the loop ends. Example: "ERR:a\r\nEXPIRES=x" gives the lines "a" and
  // "EXPIRES=x", and only "a" is kept.
  for (size_t start = 4; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    // A line is dropped only when its key before '=' reads EXPIRES after trimming and
    // upper-casing; lines without '=' are always kept.
    if (equals == std::string::npos || toAnsi(upper(trim(fromAnsi(line.substr(0, equals))))) != "EXPIRES") {
      words += (words.empty() ? "" : "\r\n") + line;
    }
    start = end + 2;
  }
  return fromAnsi(words);
}

// An unset variable gives an empty text, not an error.
Text environment(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? fromUtf8(value) : Text();
}

}  // namespace

const char16_t* const UpdateChecker::kUntrusted =
    u"Beim Versuch Updates zu empfangen ist ein Fehler aufgetreten. Die Antwort der Update-Quelle konnte "
    u"nicht als echt bestätigt werden (Signatur fehlt, ist ungültig oder abgelaufen) - es wurden keine "
    u"Dateien aktualisiert [E081]";

UpdateChecker::UpdateChecker(StarterContext& prStarter, StarterWindows& prWindows,
                             StarterDownload& prDownload, StarterProgress& prProgress)
    : starter_(prStarter), windows_(prWindows), download_(prDownload), progress_(prProgress) {}

std::vector<Text> UpdateChecker::localApplications() {
  std::vector<Text> names;
  trap("starter", [&] {
    // The first entry of CONTENT's list is skipped, hence the loop from 1; each folder contributes
    // the upper-cased last part of its path.
    const std::vector<Text> folders = FILETOOL().CONTENT(gBasePath + u"APPS\\*.*", true, false, true);
    for (size_t i = 1; i < folders.size(); ++i) names.push_back(upper(STRING().URL().PATHLAST(folders[i])));
  });
  return names;
}

Text UpdateChecker::hFetch(const Text& pAddress) {
  Text answer;
  trap("starter", [&] {
    // Fetched into memory ("DIRECT"), hidden, with every progress figure 0; only a text result
    // becomes the answer, so a boolean or empty result leaves it empty.
    const StarterDownload::Result result =
        download_.download(pAddress, u"DIRECT", 0, 0, 0, 0, 0, 0, true, u"", u"", u"");
    if (result.kind == StarterDownload::Result::Kind::text) answer = result.content;
  });
  return answer;
}

Text UpdateChecker::query(const UpdateSource& pSource) {
  // Without a host there is nothing to ask, and the caller takes the empty answer as no answer.
  if (pSource.host.empty()) return {};
  Text computer, user;
  trap("starter", [&] { computer = API().SYSTEM().COMPUTER(); });
  trap("starter", [&] { user = API().SYSTEM().USER(); });
  const Text domain = environment("USERDOMAIN");
  // The version sent is 1 for an alt starter and 2 otherwise.
  const int version = starter_.traits().alt() ? 1 : 2;
  Text answer = hFetch(pSource.query(pSource.base(true), computer, user, domain, version, gBeta));
  // HTTP is tried only when HTTPS gave nothing and the source allows it.
  if (answer.empty() && pSource.allowHttp) {
    answer = hFetch(pSource.query(pSource.base(false), computer, user, domain, version, gBeta));
  }
  return answer;
}

bool UpdateChecker::select(UpdateList& prList, const std::vector<Text>& pApplications) {
  const double last = starter_.SETTINGS().UPDATECHECKLAST;
  // files[0] is not a file line. Example: a list of size 1 gives entries 0, and the loop does not
  // run.
  const int32_t entries = static_cast<int32_t>(prList.files.size()) - 1;
  progress_.openWindow(u"Überprüfe, für welche Dateien Aktualisierungen vorliegen...", u"Prüfe Dateien",
                       entries);
  for (int32_t i = 1; i <= entries; ++i) {
    progress_.setValue(i);
    windows_.doEvents();
    // An abort returns at once; lines before it have already been cleared or counted.
    if (progress_.isAborted()) {
      progress_.closeWindow();
      return false;
    }
    Text& entry = prList.files[static_cast<size_t>(i)];
    if (entry.empty()) continue;
    const UpdateList::Line line = UpdateList::splitLine(entry);

    bool needed = false;
    bool fetched = false;
    trap("starter", [&] {
      const Text refusal = UpdateList::refusal(line.path);
      if (!refusal.empty()) {
        std::fprintf(stderr, "VixStarter: update line not used (%s): %s\n", toUtf8(refusal).c_str(),
                     toUtf8(entry).c_str());
        return;
      }
      // needsDigests is set by UPDATECHECK only when keys are trusted.
      if (prList.needsDigests && UpdateList::sha256Of(line.digest).empty()) {
        std::fprintf(stderr, "VixStarter: update line not used (no sha256 digest): %s\n",
                     toUtf8(entry).c_str());
        return;
      }
      const std::optional<double> stamp = parseDate(line.stamp);
      // A line with no readable date or one older than the last check stays neither needed nor
      // fetched and is cleared below.
      if (!stamp || *stamp < last) return;

      const Text path = upper(line.path);
      // Example: "APPS\FOO\x.dll" gives end 8 and the name "FOO"; when FOO is not a local
      // application the line is dropped. "APPS\x" has no second backslash and passes.
      if (path.compare(0, 5, u"APPS\\") == 0) {
        const size_t end = path.find(u'\\', 5);
        if (end != Text::npos && end > 5 &&
            std::find(pApplications.begin(), pApplications.end(), path.substr(5, end - 5)) ==
                pApplications.end()) {
          return;
        }
      }
      const Text local = gBasePath + line.path;
      const Text copy = gBasePath + u"_update\\" + line.path;
      if (FILETOOL().EXISTS(local)) {
        // Compares the installed file's stamp text with the line's; a copy in "_update\" only
        // counts when the installed file is absent.
        needed = starterStamp(FILETOOL().DATETIME(local, false)) < line.stamp;
      } else if (FILETOOL().EXISTS(copy) && starterStamp(FILETOOL().DATETIME(copy, false)) >= line.stamp) {
        fetched = true;
      } else {
        needed = true;
      }
    });
    // Counted lines stay for the installer; every other line is emptied, and the later passes skip
    // empty lines.
    if (needed) {
      ++prList.needed;
      // A size the download cannot take fails that line later; it adds nothing here.
      prList.totalSize += static_cast<double>(UpdateList::fileSize(line.size).value_or(0));
    } else if (fetched) {
      ++prList.fetched;
    } else {
      entry.clear();
    }
  }
  progress_.closeWindow();
  return true;
}

bool UpdateChecker::UPDATECHECK() {
  // A silent start turns mode 1 into the quiet mode 2.
  if (starter_.SILENT && starter_.UPDATEMODE == 1) starter_.UPDATEMODE = 2;
  const bool quiet = starter_.UPDATEMODE == 2;
  // Nobody watches a quiet check, and the application waits for it: it gets one bound in all.
  struct QuietBound {
    // Begins the quiet bound here and ends it in the destructor, so every return below ends it
    // exactly once; copying is deleted for that reason.
    QuietBound(StarterDownload& prDownload, bool pOn) : download(prDownload), on(pOn) {
      if (on) download.quietBound(true);
    }
    ~QuietBound() {
      if (on) download.quietBound(false);
    }
    QuietBound(const QuietBound&) = delete;
    QuietBound& operator=(const QuietBound&) = delete;
    StarterDownload& download;
    bool on;
  } bound(download_, quiet);

  try {
    // A window that cannot be loaded ends the check before anything is asked.
    download_.loadTest();
  } catch (const VixError& error) {
    trap("starter", [&] { windows_.errorMessage(fromUtf8(error.description())); });
    return false;
  }

  const std::vector<Text> applications = localApplications();
  // Mode 3 shows the updatable applications and then goes on with the check.
  if (starter_.UPDATEMODE == 3) {
    Text text;
    for (const Text& name : applications) text += u"Bin\\" + name + u"\r\n";
    trap("starter", [&] { windows_.text(text, u"Updatefähige Anwendungen"); });
  }

  // The trust is read before the server is asked: what the store cannot tell refuses the
  // check, and an answer is never judged by a store that went busy while it arrived.
  UpdateTrust trust = UpdateTrust::read();
  // Each use is written as return refuse(...), so a refusal always ends UPDATECHECK with false.
  auto refuse = [&](const std::string& pWhy) {
    std::fprintf(stderr, "VixStarter: update answer refused: %s\n", pWhy.c_str());
    if (!quiet) trap("starter", [&] { windows_.errorMessage(kUntrusted); });
    return false;
  };
  if (!trust.problem().empty()) return refuse(trust.problem());

  const UpdateSource source = UpdateSource::read();
  const Text answer = query(source);
  // Either an empty answer or one holding "Error 404" counts as no answer; the update folder is
  // left as it was.
  if (answer.empty() || answer.find(u"Error 404") != Text::npos) {
    if (!quiet) trap("starter", [&] { windows_.errorMessage(kNoSource); });
    return false;
  }
  if (answer.compare(0, 4, u"ERR:") == 0) {
    Text words = answer.substr(4);
    if (trust.active()) {
      // The answer came as one character per byte: toAnsi gives back exactly the bytes received.
      const std::string bytes = toAnsi(answer);
      // The signature is judged against the current time; a refused "ERR:" answer shows E081, not
      // its words.
      const std::string refusal = trust.signatureRefusal(bytes, updatesign::nowSeconds());
      if (!refusal.empty()) return refuse(refusal);
      words = signedWords(bytes);
    }
    if (!quiet)
      trap("starter", [&] { windows_.errorMessage(kServerError + Text(u"\r\n\r\n") + words + u" [E078]"); });
    return false;
  }

  UpdateList list = UpdateList::parse(answer);
  // The download window is closed before the trust check, so every path from here on runs without
  // it.
  trap("starter", [&] { download_.downloadClose(); });

  if (trust.active()) {
    const std::string refusal = trust.refusal(toAnsi(answer), list.stamp(), updatesign::nowSeconds());
    if (!refusal.empty()) return refuse(refusal);
    // The accepted stamp is recorded, so a later answer older than this one is refused; digests
    // become required for every line.
    trust.accept(list.stamp());
    list.needsDigests = true;
  }

  if (list.files.size() > 1) {
    // A list with file lines whose stamp is not newer than the last check ends silently with
    // false; an unreadable stamp goes on.
    const std::optional<double> stamp = parseDate(list.stamp());
    if (stamp && *stamp <= starter_.SETTINGS().UPDATECHECKLAST) return false;
  }

  if (!select(list, applications)) return false;

  // Nothing needed and nothing fetched: the info message unless quiet, and the update folder is
  // removed.
  if (list.needed == 0 && list.fetched == 0) {
    if (!quiet) trap("starter", [&] { windows_.message(kNoUpdates, 0, u"Info", u""); });
    trap("starter", [&] { FILETOOL().DELTREE(gBasePath + u"_update\\", false); });
    return false;
  }
  return UpdateInstaller(starter_, windows_, download_, progress_).install(list, source);
}

}  // namespace vix::starter
