#include "vixpublish/SiteBuilder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/os/File.h"
#include "platform/os/FileRead.h"
#include "platform/os/FileTools.h"
#include "platform/os/SafeFile.h"
#include "platform/quicklz/QuickLzPack.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/updatesign/UpdateSign.h"
#include "starter/flow/StarterTime.h"
#include "starter/update/UpdateList.h"
#include "starter/update/mdl_ZIP.h"
#include "vixpublish/PublishError.h"
#include "vixpublish/ShownName.h"
#include "vixpublish/SigningKey.h"
#include "vixpublish/SiteLayout.h"
#include "vixpublish/SiteLock.h"
#include "vixpublish/SuiteTree.h"

namespace vix::publish {

// The answer is read and written by the starter's own rules.
using starter::starterNow;
using starter::starterStamp;
using starter::UpdateList;
namespace mdl_ZIP = starter::mdl_ZIP;

namespace fs = std::filesystem;

namespace {

constexpr size_t kPiece = 1 << 20;
constexpr std::string_view kPacked = "ZIP!";

struct Published {
  int64_t size = 0;
  int64_t served = 0;
  bool packed = false;
  std::string digest;
};

std::string sysError() {
  return std::strerror(errno);
}

void readAll(int pFd, std::string& rOut, int64_t pSize, const std::string& pName) {
  rOut.resize(static_cast<size_t>(pSize));
  int64_t done = 0;
  while (done < pSize) {
    const int64_t n = os::readAt(pFd, rOut.data() + done, static_cast<size_t>(pSize - done), done);
    if (n < 0) throw PublishError(shownName(pName) + ": cannot be read (" + sysError() + ")");
    if (n == 0) break;
    done += n;
  }
  char extra;
  if (done != pSize || os::readAt(pFd, &extra, 1, done) != 0) {
    throw PublishError(shownName(pName) + ": changed while the site was built");
  }
}

// One file of the tree into the build folder: its digest and size as installed, and what is
// served, packed where that is smaller or where the file itself would read as packed.
Published publishFile(const SuiteFile& pFile, const std::string& pTarget, int pPackLevel,
                      std::string& rBuffer) {
  const std::string name = shownName(pFile.relative);
  const os::UniqueFd in = os::openFile(pFile.native, os::FileAccess::read);
  if (!in) throw PublishError(name + ": cannot be read (" + sysError() + ")");
  rBuffer.resize(kPiece);
  int64_t done = os::readAt(in.get(), rBuffer.data(), rBuffer.size(), 0);
  if (done < 0) throw PublishError(name + ": cannot be read (" + sysError() + ")");
  const bool looksPacked = std::string_view(rBuffer.data(), size_t(done)).substr(0, 4) == kPacked;
  const bool fitsUnpacking = pFile.size < int64_t(mdl_ZIP::kUnpackLimit);
  if (looksPacked && !fitsUnpacking) {
    throw PublishError(name +
                       ": begins with \"ZIP!\", so an installation would unpack it, and is too large to be "
                       "served packed (" +
                       std::to_string(mdl_ZIP::kUnpackLimit) + " bytes or more)");
  }
  os::UniqueFd out = os::openFile(pTarget, os::FileAccess::write, true, 0644);
  if (!out) throw PublishError(shownName(pTarget) + ": cannot be written (" + sysError() + ")");
  Published result;
  updatesign::Sha256 hash;
  auto write = [&](std::string_view pBytes) {
    try {
      os::writeAll(out.get(), pBytes, pTarget);
    } catch (const VixError& e) {
      throw PublishError(shownName(pTarget) + ": cannot be written: " + e.description());
    }
    result.served += int64_t(pBytes.size());
  };
  if (fitsUnpacking && (pPackLevel > 0 || looksPacked)) {
    std::string data;
    readAll(in.get(), data, pFile.size, pFile.relative);
    hash.update(data);
    result.size = int64_t(data.size());
    const std::string block = quicklz::pack(data, pPackLevel > 0 ? pPackLevel : 1);
    if (looksPacked || kPacked.size() + block.size() < data.size()) {
      result.packed = true;
      write(kPacked);
      write(block);
    } else {
      write(data);
    }
  } else {
    int64_t n = done;
    done = 0;
    while (n > 0) {
      hash.update(rBuffer.data(), size_t(n));
      write(std::string_view(rBuffer.data(), size_t(n)));
      done += n;
      n = os::readAt(in.get(), rBuffer.data(), rBuffer.size(), done);
      if (n < 0) throw PublishError(name + ": cannot be read (" + sysError() + ")");
    }
    if (done != pFile.size) throw PublishError(name + ": changed while the site was built");
    result.size = done;
  }
  if (os::closeFile(std::move(out)) != 0) {
    throw PublishError(shownName(pTarget) + ": cannot be written (" + sysError() + ")");
  }
  result.digest = hash.hexDigest();
  return result;
}

// What the answer a build replaces names: its build folder, if it is one of ours, and its
// list stamp.
struct PreviousAnswer {
  std::optional<std::string> buildFolder;
  std::optional<double> listStamp;
};

// The served answer; none when there is no such file. PublishError when one is there but cannot
// be read: the build would stamp its list blindly and clear the folder it names.
PreviousAnswer readPreviousAnswer(const std::string& pAnswerFile) {
  PreviousAnswer previous;
  const os::WholeFile answer = os::readRegularFile(pAnswerFile, kMostAnswerBytes);
  if (answer.outcome == os::WholeFile::Outcome::openFailed && answer.error == ENOENT) return previous;
  if (answer.outcome != os::WholeFile::Outcome::read || answer.bytes.size() > kMostAnswerBytes) {
    std::string why =
        answer.outcome == os::WholeFile::Outcome::notRegular ? "it is no plain file"
        : answer.outcome == os::WholeFile::Outcome::read || answer.outcome == os::WholeFile::Outcome::tooLarge
            ? "it is larger than any answer of ours"
            : std::strerror(answer.error);
    throw PublishError(shownName(pAnswerFile) + ": the served answer cannot be read (" + why +
                       "); a build needs it to stamp its list later and to keep the files it names. "
                       "Nothing was written.");
  }
  const UpdateList list = UpdateList::parse(fromAnsi(answer.bytes));
  if (list.files.size() > 1) previous.listStamp = parseDate(list.stamp());
  const std::optional<std::string> path = addressPath(toUtf8(list.url));
  if (!path || path->size() < 2) return previous;
  const std::string trimmed = path->substr(0, path->size() - 1);
  const std::string name = trimmed.substr(trimmed.rfind('/') + 1);
  if (isBuildFolder(name)) previous.buildFolder = name;
  return previous;
}

// Installations take an answer only when its list stamp is later than the one they took last.
// A build in the same second as the served one waits for the next second; a served stamp
// further ahead of the clock than that means the clock went back (or the site was built by a
// machine whose clock is ahead), and no honest stamp can be made.
constexpr double kSecond = 1.0 / 86400;
constexpr double kMostWait = 2 * kSecond;

Text laterListStamp(const std::optional<double>& pServed) {
  Text stamp = starterStamp(starterNow());
  if (!pServed) return stamp;
  const Text served = starterStamp(*pServed);
  if (*pServed - starterNow() > kMostWait) {
    throw PublishError("the served answer's list stamp " + toUtf8(served) +
                       " is later than this machine's clock (" + toUtf8(stamp) +
                       "): installations that took it would refuse an earlier list as a replay. The "
                       "clock was set back, or local time left summer time, or the site was built on a "
                       "machine whose clock is ahead; build again once the clock has passed " +
                       toUtf8(served) + ". Nothing was written.");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (stamp <= served && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stamp = starterStamp(starterNow());
  }
  if (stamp <= served) {
    throw PublishError("the clock did not pass the served answer's list stamp " + toUtf8(served) +
                       "; nothing was written");
  }
  return stamp;
}

// Folders made by this build, removed again when it fails.
class MadeFolders {
 public:
  MadeFolders() = default;
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  void make(const fs::path& pFolder) {
    std::vector<fs::path> missing;
    for (fs::path at = pFolder; !at.empty() && !fs::exists(at); at = at.parent_path()) {
      missing.push_back(at);
      if (at == at.parent_path()) break;
    }
    std::error_code error;
    fs::create_directories(pFolder, error);
    if (error)
      throw PublishError(shownName(pFolder.string()) + ": the folder cannot be made: " + error.message());
    made_.insert(made_.end(), missing.begin(), missing.end());
  }
  void keep() { made_.clear(); }
  void undo() {
    std::error_code error;
    for (const fs::path& folder : made_) fs::remove_all(folder, error);
    made_.clear();
  }
  ~MadeFolders() { undo(); }

 private:
  std::vector<fs::path> made_;  // deepest first
};

std::string buildName(const Text& pStamp, const fs::path& pBaseFolder) {
  std::string digits;
  for (const char c : toUtf8(pStamp)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::string name = kBuildPrefix + digits.substr(0, 8) + "-" + digits.substr(8, 6);
  std::string chosen = name;
  for (int n = 2; fs::exists(pBaseFolder / chosen); ++n) chosen = name + "-" + std::to_string(n);
  return chosen;
}

// The answer as an installation reads it, against what the build meant to say: every file once,
// with its stamp, path, size and digest, and the download address. A name that the answer's
// reader takes apart differently (a "=" makes its line a setting, a TAB, CR or LF splits it,
// other control characters make the path unusable) leaves its file out of every installation.
void readBack(const std::string& pAnswer, const Text& pUrl, const Text& pListStamp,
              const std::vector<SuiteFile>& pFiles, const std::vector<Text>& pLines) {
  const UpdateList list = UpdateList::parse(fromAnsi(pAnswer));
  std::vector<std::string> problems;
  if (list.url != pUrl)
    problems.push_back("the answer's URL line reads as \"" + shownName(toUtf8(list.url)) + "\"");
  if (list.files.size() < 2 || list.stamp() != pListStamp)
    problems.push_back("the list stamp does not read back");
  std::unordered_map<Text, size_t> read;
  for (size_t i = 1; i + 1 < list.files.size(); ++i) ++read[list.files[i]];
  for (size_t i = 0; i < pFiles.size(); ++i) {
    const Text& line = pLines[i];
    const UpdateList::Line fields = UpdateList::splitLine(line);
    const bool whole = read[line] == 1 && fields.path == pFiles[i].path && fields.stamp == pFiles[i].stamp &&
                       UpdateList::refusal(fields.path).empty() &&
                       !UpdateList::sha256Of(fields.digest).empty();
    if (whole) continue;
    std::string why = "an installation reads its line differently and would leave the file out";
    if (pFiles[i].path.find(u'=') != Text::npos) {
      why = "its name holds \"=\", so an installation reads its line as a setting and leaves the file out";
    } else if (std::any_of(pFiles[i].path.begin(), pFiles[i].path.end(),
                           [](char16_t c) { return c < 32 || c == 127; })) {
      why = "its name holds a control character, which an installation reads as the end of a field or line";
    }
    problems.push_back(shownName(pFiles[i].relative) + ": " + why);
  }
  if (problems.empty() && list.files.size() != pFiles.size() + 2) {
    problems.push_back("the answer reads as " + std::to_string(list.files.size() - 2) + " file lines, not " +
                       std::to_string(pFiles.size()));
  }
  if (problems.empty()) return;
  std::string text = "the answer would not read back as written, nothing was written:";
  for (size_t i = 0; i < problems.size() && i < 20; ++i) text += "\n  " + problems[i];
  if (problems.size() > 20) text += "\n  ... and " + std::to_string(problems.size() - 20) + " more";
  throw PublishError(text);
}

// Every file an installation can take: its download refuses bodies past kMostFileBytes.
void refuseTooLarge(const std::vector<SuiteFile>& pFiles) {
  std::string text;
  size_t count = 0;
  for (const SuiteFile& f : pFiles) {
    if (f.size <= kMostFileBytes) continue;
    if (++count <= 20) text += "\n  " + shownName(f.relative) + ": " + std::to_string(f.size) + " bytes";
  }
  if (count == 0) return;
  if (count > 20) text += "\n  ... and " + std::to_string(count - 20) + " more";
  throw PublishError("files of 2 GiB or more cannot be published: an installation takes at most " +
                     std::to_string(kMostFileBytes) +
                     " bytes a file (sizes are 32-bit); nothing was written:" + text);
}

}  // namespace

namespace {

// The part of a build that runs under the site's lock; what it made is undone by the caller,
// still under the lock, when it fails.
BuildResult buildLocked(const BuildOptions& pOptions, const SigningKey& pKey, const DownloadBase& pBase,
                        const std::vector<SuiteFile>& pFiles, MadeFolders& prMade) {
  const std::vector<SuiteFile>& files = pFiles;
  const fs::path site(pOptions.site);
  const fs::path baseFolder = site / pBase.path.substr(1);
  const fs::path answerFile = site / kAnswerPath;

  BuildResult result;
  result.keyId = pKey.id;
  const PreviousAnswer previous = readPreviousAnswer(answerFile.string());
  result.listStamp = laterListStamp(previous.listStamp);
  prMade.make(answerFile.parent_path());
  prMade.make(baseFolder);
  result.buildFolder = buildName(result.listStamp, baseFolder);
  const fs::path buildFolder = baseFolder / result.buildFolder;
  prMade.make(buildFolder);
  std::set<fs::path> folders;
  for (const SuiteFile& f : files) folders.insert((buildFolder / f.relative).parent_path());
  for (const fs::path& folder : folders) prMade.make(folder);

  std::vector<Published> published(files.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  std::string firstError;
  auto work = [&] {
    std::string buffer;
    for (size_t i; !failed && (i = next++) < files.size();) {
      try {
        published[i] =
            publishFile(files[i], (buildFolder / files[i].relative).string(), pOptions.packLevel, buffer);
      } catch (const std::exception& e) {
        const std::lock_guard lock(errorLock);
        if (!failed.exchange(true)) firstError = e.what();
      }
    }
  };
  const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
  const unsigned count = std::min<unsigned>(std::min(machine, 8u), std::max<size_t>(files.size(), 1));
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < count; ++i) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
  if (failed) throw PublishError(firstError + "\nThe site was left as it was.");

  const Text url = fromUtf8(pBase.address + result.buildFolder + "/");
  Text answer = u"URL = " + url + u"\r\n";
  answer +=
      u"EXPIRES = " +
      fromUtf8(updatesign::formatUtcStamp(updatesign::nowSeconds() + int64_t(pOptions.expiresDays) * 86400)) +
      u"\r\n";
  answer += result.listStamp + u"\r\n";
  std::vector<Text> lines;
  lines.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    lines.push_back(files[i].stamp + u"\t" + files[i].path + u"\t" +
                    fromUtf8(std::to_string(published[i].size)) + u"\tsha256:" +
                    fromUtf8(published[i].digest));
    answer += lines.back() + u"\r\n";
    result.bytes += published[i].size;
    result.siteBytes += published[i].served;
    if (published[i].packed) ++result.packed;
  }
  result.files = files.size();
  const std::string signedAnswer = updatesign::signAnswer(toAnsi(answer), pKey.key, pKey.id);
  readBack(signedAnswer, url, result.listStamp, files, lines);

  // Every file is complete before the answer that names them is switched in. They are not
  // flushed to the disk first: that would triple the build's time, and a file that a power cut
  // leaves short or empty fails the size test of every installation, and its digest.
  try {
    os::ReplaceOptions options;
    options.keepTargetMode = false;
    options.mode = 0644;
    os::ReplacingFile file(answerFile.string(), options);
    file.write(signedAnswer);
    file.commit();
  } catch (const VixError& e) {
    throw PublishError(shownName(answerFile.string()) + ": the answer cannot be written: " + e.description() +
                       "\nThe site was left as it was.");
  }
  prMade.keep();

  // Builds that no answer names any more; the previous one stays for installations that are
  // fetching its files right now.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(baseFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (!isBuildFolder(name) || name == result.buildFolder ||
        (previous.buildFolder && name == *previous.buildFolder))
      continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
  return result;
}

}  // namespace

BuildResult buildSite(const BuildOptions& pOptions) {
  // Everything that can refuse the build is asked before anything is written.
  const SigningKey key = readKeyFile(pOptions.keyFile);
  if (pOptions.url.empty()) {
    throw PublishError(
        "--url is missing: the answer must name the address the files are fetched from, "
        "for instance https://updates.example.com/update/");
  }
  const DownloadBase base = parseDownloadBase(pOptions.url);
  if (pOptions.expiresDays < 1) throw PublishError("--expires must be a whole number of days, 1 or more");
  // The signing key is never published, wherever in the tree it lies and under whatever name.
  std::vector<std::string> leftOut;
  std::vector<SuiteFile> files = readSuiteTree(pOptions.suite, {pOptions.keyFile}, &leftOut);
  if (pOptions.since) {
    std::erase_if(files, [&](const SuiteFile& f) { return f.stamp < *pOptions.since; });
  }
  refuseTooLarge(files);
  const fs::path answerFile = fs::path(pOptions.site) / kAnswerPath;
  if (fs::is_directory(answerFile)) {
    throw PublishError(shownName(answerFile.string()) + " is a folder, not an answer");
  }

  MadeFolders made;
  made.make(pOptions.site);
  const SiteLock lock(pOptions.site);
  try {
    BuildResult result = buildLocked(pOptions, key, base, files, made);
    result.leftOut = std::move(leftOut);
    return result;
  } catch (...) {
    made.undo();
    throw;
  }
}

}  // namespace vix::publish
