/*
 * Checks a published site against a trusted keys file the way an installation would read it. Key
 * file faults throw PublishError. Every fault in the site is collected in the VerifyReport
 * instead, so one run lists them all. After the answer's signature, error text, setting-like lines
 * and URL are checked, each file line is parsed with the starter's UpdateList rules. Each file is
 * then opened at the path a server would serve, and its installed size and sha256 are compared
 * with the line.
 */
#include "vixpublish/SiteVerifier.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/os/File.h"
#include "platform/os/FileRead.h"
#include "platform/quicklz/QuickLz.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/updatesign/UpdateSign.h"
#include "starter/update/UpdateInstaller.h"
#include "starter/update/UpdateList.h"
#include "starter/update/mdl_ZIP.h"
#include "vixpublish/PublishError.h"
#include "vixpublish/ShownName.h"
#include "vixpublish/SiteLayout.h"

namespace vix::publish {

// The answer is read and written by the starter's own rules.
using starter::UpdateInstaller;
using starter::UpdateList;
namespace mdl_ZIP = starter::mdl_ZIP;

namespace fs = std::filesystem;

namespace {

// Bounds the key file that readRegularFile will take.
constexpr uint64_t kMostKeysBytes = 1024 * 1024;
// installedForm reads files in pieces of 1 MiB.
constexpr size_t kPiece = 1 << 20;

std::vector<updatesign::TrustedKey> readKeys(const std::string& pFile) {
  const os::WholeFile file = os::readRegularFile(pFile, kMostKeysBytes);
  if (file.outcome != os::WholeFile::Outcome::read) {
    throw PublishError(shownName(pFile) + ": the trusted keys cannot be read" +
                       (file.error ? std::string(" (") + std::strerror(file.error) + ")" : std::string()));
  }
  std::vector<updatesign::TrustedKey> keys;
  size_t number = 0;
  // "<=" still reads a last line that has no "\n". A trailing "\n" yields one empty line, which is
  // skipped as blank.
  for (size_t start = 0; start <= file.bytes.size();) {
    size_t end = file.bytes.find('\n', start);
    if (end == std::string::npos) end = file.bytes.size();
    std::string line = file.bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and whitespace-only lines are skipped, as are lines whose first non-blank character is
    // "#".
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
      continue;
    std::string why;
    const std::optional<updatesign::TrustedKey> key = updatesign::parseKeyLine(line, &why);
    if (!key)
      throw PublishError(shownName(pFile) + ", line " + std::to_string(number) + ": no key line: " + why);
    keys.push_back(*key);
  }
  // A file holding only comments and blank lines is refused.
  if (keys.empty()) throw PublishError(shownName(pFile) + ": holds no key line");
  return keys;
}

// The size and digest of a served file as an installation stores it; a problem text instead
// when it cannot be read or unpacked.
struct Installed {
  // When problem is non-empty, size and digest are left unset.
  int64_t size = 0;
  std::string digest;
  bool packed = false;
  std::string problem;
};

// Reads with readAt at offset done. A plain file is hashed piece by piece, while a packed one is
// gathered whole so it can be unpacked.
Installed installedForm(const std::string& pNative) {
  Installed result;
  const os::UniqueFd in = os::openFile(pNative, os::FileAccess::read);
  if (!in) {
    result.problem = std::string("is not on the site (") + std::strerror(errno) + ")";
    return result;
  }
  std::string buffer(kPiece, '\0');
  std::string whole;
  updatesign::Sha256 hash;
  int64_t done = 0;
  bool packed = false;
  for (;;) {
    const int64_t n = os::readAt(in.get(), buffer.data(), buffer.size(), done);
    if (n < 0) {
      result.problem = std::string("cannot be read (") + std::strerror(errno) + ")";
      return result;
    }
    if (n == 0) break;
    // Decided from the first piece alone; a file shorter than 4 bytes cannot match and counts as
    // plain.
    if (done == 0) packed = std::string_view(buffer.data(), size_t(n)).substr(0, 4) == "ZIP!";
    if (packed) {
      whole.append(buffer.data(), size_t(n));
    } else {
      hash.update(buffer.data(), size_t(n));
    }
    done += n;
  }
  if (!packed) {
    result.size = done;
    result.digest = hash.hexDigest();
    return result;
  }
  result.packed = true;
  try {
    // Drops the 4-byte "ZIP!" marker. An empty result whose QuickLZ header announces a non-zero
    // size is reported as over the unpack limit.
    const std::string data = mdl_ZIP::UNZIP(std::string_view(whole).substr(4));
    if (data.empty() && quicklz::readHeader(std::string_view(whole).substr(4)).unpackedSize != 0) {
      result.problem = "is served packed but unpacks to " + std::to_string(mdl_ZIP::kUnpackLimit) +
                       " bytes or more, which installations take as nothing";
      return result;
    }
    result.size = int64_t(data.size());
    result.digest = updatesign::sha256Hex(data);
  } catch (const VixError& e) {
    result.problem = "is served packed (\"ZIP!\") but cannot be unpacked: " + e.description();
  }
  return result;
}

// The answer's lines, split at CR LF as the update check splits them, that hold a TAB as file
// lines do and a "=", which makes the check read them as a setting and leave their file out;
// the settings themselves are passed over.
void reportSettingLines(const std::string& pAnswer, VerifyReport& rReport) {
  size_t number = 0;
  for (size_t start = 0; start < pAnswer.size();) {
    size_t end = pAnswer.find("\r\n", start);
    if (end == std::string::npos) end = pAnswer.size();
    const std::string_view line(pAnswer.data() + start, end - start);
    // "+2" skips the CR LF; a last line with no CR LF ends the loop because start passes the size.
    start = end + 2;
    ++number;
    const size_t equals = line.find('=');
    // Only lines holding both "=" and a TAB are looked at.
    if (equals == std::string_view::npos || line.find('\t') == std::string_view::npos) continue;
    // The key is the text before the first "=", decoded from Windows-1252, trimmed and
    // upper-cased, then matched against the five setting names.
    const std::string key = toUtf8(upper(trim(fromAnsi(std::string(line.substr(0, equals))))));
    if (key == "URL" || key == "USERNAME" || key == "PASSWORD" || key == "EXPIRES" || key == "SIGNATURE")
      continue;
    rReport.problems.push_back("answer line " + std::to_string(number) + " (" + shownName(line) +
                               "): reads as a setting (\"=\" in it), installations leave its file out");
  }
}

}  // namespace

VerifyReport verifySite(const std::string& pSite, const std::string& pKeysFile) {
  const std::vector<updatesign::TrustedKey> keys = readKeys(pKeysFile);
  VerifyReport report;
  const std::string answerFile = (fs::path(pSite) / kAnswerPath).string();
  const os::WholeFile answer = os::readRegularFile(answerFile, kMostAnswerBytes);
  if (answer.outcome != os::WholeFile::Outcome::read) {
    report.problems.push_back(
        shownName(answerFile) + ": no answer" +
        (answer.error ? std::string(" (") + std::strerror(answer.error) + ")" : std::string()));
    // With no answer there is nothing further to check.
    return report;
  }
  const updatesign::Verdict verdict = updatesign::verify(answer.bytes, keys);
  // A refused signature does not stop the checks; the files are still compared.
  if (!verdict.accepted) {
    report.problems.push_back("the answer is refused: " + verdict.reason);
  } else {
    report.keyId = verdict.keyId;
    report.expires = updatesign::formatUtcStamp(verdict.expires);
  }
  if (answer.bytes.find("Error 404") != std::string::npos || answer.bytes.rfind("ERR:", 0) == 0) {
    report.problems.push_back("the answer reads as an error answer (\"Error 404\" or \"ERR:\")");
  }
  reportSettingLines(answer.bytes, report);
  const UpdateList list = UpdateList::parse(fromAnsi(answer.bytes));
  const std::string base = toUtf8(list.url);
  const std::optional<std::string> basePath = addressPath(base);
  const Text upperBase = upper(list.url);
  // Plain HTTP is only a note. A URL that is neither HTTP nor HTTPS, or has no path addressPath
  // accepts, is a problem, and the empty basePath later skips reading the files.
  if (upperBase.rfind(u"HTTP://", 0) == 0) {
    report.notes.push_back(
        "the files are fetched over plain HTTP, which installations do only with UpdateAllowHttp 1");
  } else if (upperBase.rfind(u"HTTPS://", 0) != 0 || !basePath) {
    report.problems.push_back("the answer's URL line names no https:// address: \"" + shownName(base) + "\"");
  }
  if (list.files.size() < 2 || !parseDate(list.stamp())) {
    report.problems.push_back("the answer has no valid list stamp");
  }
  // Only the entries between the first and last entries of list.files are checked as file lines.
  for (size_t i = 1; i + 1 < list.files.size(); ++i) {
    const Text& text = list.files[i];
    const UpdateList::Line line = UpdateList::splitLine(text);
    const auto tabs = std::count(text.begin(), text.end(), u'\t');
    const std::string where =
        "line " + std::to_string(i) + " (" + shownName(toUtf8(tabs > 0 ? line.path : text)) + ")";
    // A file line needs at least three TABs; a line with none shows its whole text instead of a
    // path.
    if (tabs < 3) {
      report.problems.push_back(where + ": no digest field");
      continue;
    }
    const Text refusal = UpdateList::refusal(line.path);
    if (!refusal.empty()) {
      report.problems.push_back(where + ": installations pass the path over (" + toUtf8(refusal) + ")");
      continue;
    }
    if (!parseDate(line.stamp))
      report.problems.push_back(where + ": no valid stamp \"" + shownName(toUtf8(line.stamp)) + "\"");
    const std::string size = toUtf8(line.size);
    if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos) {
      report.problems.push_back(where + ": no size \"" + shownName(size) + "\"");
      continue;
    }
    const std::string most = std::to_string(kMostFileBytes);
    // Compares decimal strings so no size can overflow: a longer string is larger, and one of
    // equal length compares character by character. "2147483648" is refused.
    if (size.size() > most.size() || (size.size() == most.size() && size > most)) {
      report.problems.push_back(where + ": a size of " + size + " bytes, installations take at most " + most +
                                " bytes a file");
      continue;
    }
    const std::string digest = UpdateList::sha256Of(line.digest);
    if (digest.empty()) {
      report.problems.push_back(where + ": no digest \"" + shownName(toUtf8(line.digest)) + "\"");
      continue;
    }
    ++report.files;
    // Without a usable base the line still counts, but no file is read.
    if (!basePath) continue;
    const std::optional<std::string> path =
        addressPath(toUtf8(UpdateInstaller::downloadAddress(list.url, line.path)));
    if (!path) continue;
    // Read as the server finds it, and never from outside the site.
    const std::optional<std::string> served = servedPath(*path);
    if (!served) {
      report.problems.push_back(where + ": its download path " + shownName(*path) +
                                " leaves the site; no web server serves it");
      continue;
    }
    // served begins with "/", and substr(1) drops it; an absolute right-hand side would make the
    // "/" join discard pSite.
    const std::string native = shownName((fs::path(pSite) / served->substr(1)).string());
    const Installed installed = installedForm((fs::path(pSite) / served->substr(1)).string());
    if (!installed.problem.empty()) {
      report.problems.push_back(where + ": " + native + " " + installed.problem);
      continue;
    }
    // The digest is compared only when the size matches, so each file reports at most one
    // mismatch.
    if (std::to_string(installed.size) != size) {
      report.problems.push_back(where + ": " + native + " holds " + std::to_string(installed.size) +
                                " bytes as installed, the answer says " + size);
    } else if (installed.digest != digest) {
      report.problems.push_back(where + ": " + native + " has another digest than the answer says");
    }
  }
  return report;
}

}  // namespace vix::publish
