#include "platform/winpath/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/runtime/Error.h"

namespace vix::winpath {

namespace {

bool isFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st;
  return stat((folder + "/" + entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Keyed {
  Text key;  // upper case
  Text name;
  FolderEntry entry;
};

}  // namespace

bool lessNoCase(TextView a, TextView b) {
  const Text ua = upper(a), ub = upper(b);
  return ua != ub ? ua < ub : a < b;
}

std::vector<FolderEntry> listFolder(const std::string& nativeFolder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(nativeFolder.c_str()), closedir);
  if (!dir) raise(err::kPathNotFound, "WINPATH", "Can't list folder " + nativeFolder);
  std::vector<Keyed> keyed;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    Text text = fromUtf8(name);
    keyed.push_back({upper(text), std::move(text), {std::string(name), isFolder(nativeFolder, *entry)}});
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.name < b.name; });
  std::vector<FolderEntry> entries;
  entries.reserve(keyed.size());
  for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
  return entries;
}

}  // namespace vix::winpath
