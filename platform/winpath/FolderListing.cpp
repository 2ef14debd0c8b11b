#include "platform/winpath/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/os/FileStatus.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TreeWalk.h"
#include "platform/runtime/Error.h"

namespace vix::winpath {

namespace {

bool isFolder(const std::string& folder, const dirent64& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  return os::isFolder(folder + "/" + entry.d_name);
}

bool isLink(const std::string& folder, const dirent64& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_LNK;
  return os::isLink(folder + "/" + entry.d_name);
}

bool isAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A name with its upper-cased key. Most names are plain ASCII: their key is read straight from
// the bytes while sorting, and their UTF-8 bytes already order like their UTF-16 code units,
// so only other names keep an upper-cased UTF-16 key and a UTF-16 copy for the tie-break.
struct Keyed {
  Text key;   // empty for an ASCII name
  Text name;  // empty for an ASCII name
  bool ascii;
  FolderEntry entry;
  os::NodeKind kind = os::NodeKind::other;

  size_t length() const { return ascii ? entry.name.size() : key.size(); }
  char16_t unit(size_t i) const {
    if (!ascii) return key[i];
    const char c = entry.name[i];
    return static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
};

Keyed keyedOf(std::string_view name, bool folder, bool link) {
  Keyed k{Text(), Text(), isAscii(name), {std::string(name), folder, link}};
  if (!k.ascii) {
    k.name = fromUtf8(name);
    k.key = upper(k.name);
  }
  return k;
}

int compareKeys(const Keyed& a, const Keyed& b) {
  const size_t la = a.length(), lb = b.length();
  if (a.ascii && b.ascii) {
    const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    const char* pa = a.entry.name.data();
    const char* pb = b.entry.name.data();
    for (size_t i = 0, n = std::min(la, lb); i < n; ++i) {
      const char ua = up(pa[i]), ub = up(pb[i]);
      if (ua != ub) return ua < ub ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
  }
  for (size_t i = 0, n = std::min(la, lb); i < n; ++i) {
    const char16_t ua = a.unit(i), ub = b.unit(i);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

bool tieLess(const Keyed& a, const Keyed& b) {
  if (a.ascii && b.ascii) return a.entry.name < b.entry.name;
  const Text na = a.ascii ? fromUtf8(a.entry.name) : a.name;
  const Text nb = b.ascii ? fromUtf8(b.entry.name) : b.name;
  return na < nb;
}

void sortKeyed(std::vector<Keyed>& prKeyed) {
  std::sort(prKeyed.begin(), prKeyed.end(), [](const Keyed& a, const Keyed& b) {
    const int c = compareKeys(a, b);
    return c != 0 ? c < 0 : tieLess(a, b);
  });
}

}  // namespace

bool lessNoCase(TextView a, TextView b) {
  const Text ua = upper(a), ub = upper(b);
  return ua != ub ? ua < ub : a < b;
}

std::vector<FolderEntry> listFolder(const std::string& nativeFolder) {
  // The entries straight from the kernel: opendir() would ask for the folder's status first,
  // one call more per folder of a walk.
  const os::UniqueFd fd(::open(nativeFolder.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC));
  if (!fd) raise(err::kPathNotFound, "WINPATH", "Can't list folder " + nativeFolder);
  alignas(dirent64) static thread_local char buffer[65536];
  std::vector<Keyed> keyed;
  // A read error ends the listing with what was read, as readdir() does.
  for (ssize_t got; (got = ::getdents64(fd.get(), buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      keyed.push_back(keyedOf(name, isFolder(nativeFolder, *entry), isLink(nativeFolder, *entry)));
    }
  }
  sortKeyed(keyed);
  std::vector<FolderEntry> entries;
  entries.reserve(keyed.size());
  for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
  return entries;
}

std::vector<os::TreeNode> listTreeFolder(const os::TreeFolder& folder, const std::string& nativeFolder) {
  std::vector<os::TreeNode> nodes;
  if (!os::FolderTree::list(folder, nodes))
    raise(err::kPathNotFound, "WINPATH", "Can't list folder " + nativeFolder);
  std::vector<Keyed> keyed;
  keyed.reserve(nodes.size());
  for (os::TreeNode& node : nodes) {
    keyed.push_back(keyedOf(node.name, node.kind == os::NodeKind::folder, node.kind == os::NodeKind::link));
    keyed.back().kind = node.kind;
  }
  sortKeyed(keyed);
  nodes.clear();
  for (Keyed& k : keyed) nodes.push_back({std::move(k.entry.name), k.kind});
  return nodes;
}

}  // namespace vix::winpath
