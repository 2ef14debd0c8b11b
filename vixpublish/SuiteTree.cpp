#include "vixpublish/SuiteTree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "files/FileLocalTime.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/FileTools.h"
#include "starter/flow/StarterTime.h"
#include "starter/update/UpdateList.h"
#include "vixpublish/PublishError.h"

namespace vix::publish {

// The answer is read and written by the starter's own rules.
using starter::starterStamp;
using starter::UpdateList;

namespace fs = std::filesystem;

namespace {

// Characters of a download address's path that a server reads as something else or that an
// address may not hold unescaped: blanks, "%" (an escape), "?" (the query), "#" (a fragment)
// and the ones an address never carries raw.
bool unsafeInAddress(char16_t pChar) {
  if (pChar >= 0x80) return false;
  return pChar == u' ' || std::u16string_view(u"\"#%<>?[]^`{|}").find(pChar) != std::u16string_view::npos;
}

std::string joined(const std::vector<std::string>& pProblems) {
  std::string text;
  const size_t shown = std::min<size_t>(pProblems.size(), 20);
  for (size_t i = 0; i < shown; ++i) text += "\n  " + pProblems[i];
  if (pProblems.size() > shown) text += "\n  ... and " + std::to_string(pProblems.size() - shown) + " more";
  return text;
}

}  // namespace

std::string nameRefusal(const std::string& pRelative) {
  const Text name = fromUtf8(pRelative);
  if (toUtf8(name) != pRelative) return "the name is no valid UTF-8";
  Text path = name;
  std::replace(path.begin(), path.end(), u'/', u'\\');
  for (const char16_t c : name) {
    if (c == u'\\') return "\"\\\" in a name (the answer separates folders with it)";
  }
  const Text refusal = UpdateList::refusal(path);
  if (!refusal.empty()) return "the update check would pass over it (" + toUtf8(refusal) + ")";
  for (const char16_t c : name) {
    if (charToAnsi(c) < 0)
      return "\"" + toUtf8(Text(1, c)) + "\" has no place in the answer's code page (Windows-1252)";
    if (unsafeInAddress(c))
      return "\"" + toUtf8(Text(1, c)) + "\" cannot stand in a download address as it is";
  }
  return {};
}

std::vector<SuiteFile> readSuiteTree(const std::string& pRoot) {
  std::error_code error;
  if (!fs::is_directory(pRoot, error)) throw PublishError(pRoot + ": no suite folder (it is no folder)");
  bool marked = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(pRoot, error)) {
    if (upper(fromUtf8(entry.path().filename().string())) == u"VIXROOT.INF" && entry.is_regular_file(error)) {
      marked = true;
    }
  }
  if (error) throw PublishError(pRoot + ": the suite folder cannot be read: " + error.message());
  if (!marked) throw PublishError(pRoot + ": no suite folder, it holds no VixRoot.inf");

  std::vector<SuiteFile> files;
  std::vector<std::string> problems;
  std::map<Text, std::string> byUpperPath;
  const fs::path root(pRoot);
  fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
  if (error) throw PublishError(pRoot + ": the suite folder cannot be read: " + error.message());
  for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (error) break;
    const fs::directory_entry& entry = *walk;
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (walk.depth() == 0 && entry.is_directory(error) && !entry.is_symlink(error) &&
        upper(fromUtf8(relative)) == u"_UPDATE") {
      walk.disable_recursion_pending();
      continue;
    }
    const fs::file_status own = entry.symlink_status(error);
    if (fs::is_directory(own)) continue;
    const fs::file_status target = entry.status(error);
    if (fs::is_directory(target)) {
      problems.push_back(relative + ": a link to a folder (the answer lists files only)");
      continue;
    }
    if (!fs::is_regular_file(target)) {
      problems.push_back(relative + (fs::exists(target) ? ": no plain file" : ": a link that leads nowhere"));
      continue;
    }
    const std::string why = nameRefusal(relative);
    if (!why.empty()) {
      problems.push_back(relative + ": " + why);
      continue;
    }
    SuiteFile file;
    file.native = entry.path().string();
    file.relative = relative;
    file.path = fromUtf8(relative);
    std::replace(file.path.begin(), file.path.end(), u'/', u'\\');
    const auto [at, added] = byUpperPath.emplace(upper(file.path), relative);
    if (!added) {
      problems.push_back(relative + ": differs from " + at->second +
                         " only in letter case, which an installation does not tell apart");
      continue;
    }
    if (!os::mayAccess(file.native, os::kMayRead)) {
      problems.push_back(relative + ": cannot be read (" + std::strerror(errno) + ")");
      continue;
    }
    // The stamp as the installations' file tools read a file's time, to the second.
    const std::optional<os::PathStatus> status = os::pathStatus(file.native);
    if (!status || !status->regular) {
      problems.push_back(relative + ": its size and time cannot be read");
      continue;
    }
    file.size = status->size;
    file.stamp = starterStamp(localDateFromUtc(status->modifiedSeconds));
    files.push_back(std::move(file));
  }
  if (error) throw PublishError(pRoot + ": the suite folder cannot be read: " + error.message());
  if (!problems.empty()) {
    throw PublishError(pRoot + ": the suite cannot be published, nothing was written:" + joined(problems));
  }
  std::sort(files.begin(), files.end(),
            [](const SuiteFile& a, const SuiteFile& b) { return a.relative < b.relative; });
  return files;
}

}  // namespace vix::publish
