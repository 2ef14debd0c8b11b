#include "vixpublish/SiteBuilder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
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
#include "vixpublish/SigningKey.h"
#include "vixpublish/SiteLayout.h"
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
    if (n < 0) throw PublishError(pName + ": cannot be read (" + sysError() + ")");
    if (n == 0) break;
    done += n;
  }
  char extra;
  if (done != pSize || os::readAt(pFd, &extra, 1, done) != 0) {
    throw PublishError(pName + ": changed while the site was built");
  }
}

// One file of the tree into the build folder: its digest and size as installed, and what is
// served, packed where that is smaller or where the file itself would read as packed.
Published publishFile(const SuiteFile& pFile, const std::string& pTarget, int pPackLevel,
                      std::string& rBuffer) {
  const os::UniqueFd in = os::openFile(pFile.native, os::FileAccess::read);
  if (!in) throw PublishError(pFile.relative + ": cannot be read (" + sysError() + ")");
  rBuffer.resize(kPiece);
  int64_t done = os::readAt(in.get(), rBuffer.data(), rBuffer.size(), 0);
  if (done < 0) throw PublishError(pFile.relative + ": cannot be read (" + sysError() + ")");
  const bool looksPacked = std::string_view(rBuffer.data(), size_t(done)).substr(0, 4) == kPacked;
  const bool fitsUnpacking = pFile.size < int64_t(mdl_ZIP::kUnpackLimit);
  if (looksPacked && !fitsUnpacking) {
    throw PublishError(pFile.relative +
                       ": begins with \"ZIP!\", so an installation would unpack it, and is too large to be "
                       "served packed (" +
                       std::to_string(mdl_ZIP::kUnpackLimit) + " bytes or more)");
  }
  os::UniqueFd out = os::openFile(pTarget, os::FileAccess::write, true, 0644);
  if (!out) throw PublishError(pTarget + ": cannot be written (" + sysError() + ")");
  Published result;
  updatesign::Sha256 hash;
  auto write = [&](std::string_view pBytes) {
    try {
      os::writeAll(out.get(), pBytes, pTarget);
    } catch (const VixError& e) {
      throw PublishError(pTarget + ": cannot be written: " + e.description());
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
      if (n < 0) throw PublishError(pFile.relative + ": cannot be read (" + sysError() + ")");
    }
    if (done != pFile.size) throw PublishError(pFile.relative + ": changed while the site was built");
    result.size = done;
  }
  if (os::closeFile(std::move(out)) != 0) {
    throw PublishError(pTarget + ": cannot be written (" + sysError() + ")");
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

PreviousAnswer readPreviousAnswer(const std::string& pAnswerFile) {
  PreviousAnswer previous;
  const os::WholeFile answer = os::readRegularFile(pAnswerFile, kMostAnswerBytes);
  if (answer.outcome != os::WholeFile::Outcome::read) return previous;
  const UpdateList list = UpdateList::parse(fromAnsi(answer.bytes));
  if (list.files.size() > 1) previous.listStamp = parseDate(list.stamp());
  const std::optional<std::string> path = addressPath(toUtf8(list.url));
  if (!path || path->size() < 2) return previous;
  const std::string trimmed = path->substr(0, path->size() - 1);
  const std::string name = trimmed.substr(trimmed.rfind('/') + 1);
  if (isBuildFolder(name)) previous.buildFolder = name;
  return previous;
}

// Folders made by this build, removed again when it fails.
class MadeFolders {
 public:
  void make(const fs::path& pFolder) {
    std::vector<fs::path> missing;
    for (fs::path at = pFolder; !at.empty() && !fs::exists(at); at = at.parent_path()) {
      missing.push_back(at);
      if (at == at.parent_path()) break;
    }
    std::error_code error;
    fs::create_directories(pFolder, error);
    if (error) throw PublishError(pFolder.string() + ": the folder cannot be made: " + error.message());
    made_.insert(made_.end(), missing.begin(), missing.end());
  }
  void keep() { made_.clear(); }
  ~MadeFolders() {
    std::error_code error;
    for (const fs::path& folder : made_) fs::remove_all(folder, error);
  }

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
  std::vector<SuiteFile> files = readSuiteTree(pOptions.suite, {pOptions.keyFile});
  if (pOptions.since) {
    std::erase_if(files, [&](const SuiteFile& f) { return f.stamp < *pOptions.since; });
  }
  const fs::path site(pOptions.site);
  const fs::path baseFolder = site / base.path.substr(1);
  const fs::path answerFile = site / kAnswerPath;
  if (fs::is_directory(answerFile)) throw PublishError(answerFile.string() + " is a folder, not an answer");

  BuildResult result;
  result.keyId = key.id;
  // Installations take an answer only when its list stamp is later than the one they installed
  // last: a build in the same second as the previous one (or after the clock went back) stamps
  // one second later than that.
  const PreviousAnswer previous = readPreviousAnswer(answerFile.string());
  double stamp = starterNow();
  if (previous.listStamp && stamp <= *previous.listStamp) stamp = *previous.listStamp + 1.0 / 86400;
  result.listStamp = starterStamp(stamp);
  MadeFolders made;
  made.make(answerFile.parent_path());
  made.make(baseFolder);
  result.buildFolder = buildName(result.listStamp, baseFolder);
  const fs::path buildFolder = baseFolder / result.buildFolder;
  made.make(buildFolder);
  std::set<fs::path> folders;
  for (const SuiteFile& f : files) folders.insert((buildFolder / f.relative).parent_path());
  for (const fs::path& folder : folders) made.make(folder);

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

  Text answer = u"URL = " + fromUtf8(base.address + result.buildFolder + "/") + u"\r\n";
  answer +=
      u"EXPIRES = " +
      fromUtf8(updatesign::formatUtcStamp(updatesign::nowSeconds() + int64_t(pOptions.expiresDays) * 86400)) +
      u"\r\n";
  answer += result.listStamp + u"\r\n";
  for (size_t i = 0; i < files.size(); ++i) {
    answer += files[i].stamp + u"\t" + files[i].path + u"\t" + fromUtf8(std::to_string(published[i].size)) +
              u"\tsha256:" + fromUtf8(published[i].digest) + u"\r\n";
    result.bytes += published[i].size;
    result.siteBytes += published[i].served;
    if (published[i].packed) ++result.packed;
  }
  result.files = files.size();
  const std::string signedAnswer = updatesign::signAnswer(toAnsi(answer), key.key, key.id);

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
    throw PublishError(answerFile.string() + ": the answer cannot be written: " + e.description() +
                       "\nThe site was left as it was.");
  }
  made.keep();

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

}  // namespace vix::publish
