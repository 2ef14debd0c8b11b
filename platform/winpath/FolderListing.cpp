#include "platform/winpath/FolderListing.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "platform/os/FileStatus.h"
#include "platform/runtime/Error.h"

namespace vix::winpath {

namespace {

bool isFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  return os::isFolder(folder + "/" + entry.d_name);
}

// A name with its upper-cased key. Most names are plain ASCII: their key is made straight
// from the bytes, and their UTF-8 bytes already order like their UTF-16 code units, so
// only other names keep a UTF-16 copy for the tie-break.
struct Keyed {
  Text key;
  Text name;  // empty for an ASCII name
  FolderEntry entry;
};

bool isAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

Keyed keyedOf(std::string_view name, bool folder) {
  Keyed k{Text(), Text(), {std::string(name), folder}};
  if (isAscii(name)) {
    k.key.resize(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      k.key[i] = static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
  } else {
    k.name = fromUtf8(name);
    k.key = upper(k.name);
  }
  return k;
}

bool tieLess(const Keyed& a, const Keyed& b) {
  if (a.name.empty() && b.name.empty()) return a.entry.name < b.entry.name;
  const Text na = a.name.empty() ? fromUtf8(a.entry.name) : a.name;
  const Text nb = b.name.empty() ? fromUtf8(b.entry.name) : b.name;
  return na < nb;
}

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
    keyed.push_back(keyedOf(name, isFolder(nativeFolder, *entry)));
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    const int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : tieLess(a, b);
  });
  std::vector<FolderEntry> entries;
  entries.reserve(keyed.size());
  for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
  return entries;
}

}  // namespace vix::winpath
