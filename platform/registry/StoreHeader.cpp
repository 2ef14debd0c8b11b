#include "platform/registry/StoreHeader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace vix::registry {

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::mutex& mappingsMutex() {
  static std::mutex m;
  return m;
}

std::map<FileId, std::weak_ptr<const StoreHeader>>& mappings() {
  static auto* m = new std::map<FileId, std::weak_ptr<const StoreHeader>>();  // outlives every user
  return *m;
}

}  // namespace

std::shared_ptr<const StoreHeader> StoreHeader::map(const std::string& path) {
  const std::lock_guard lock(mappingsMutex());
  // Looked up by name first: a descriptor opened only to learn the file's identity would drop
  // the locks of the connections that use the mapping when it is closed again.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const auto it = mappings().find(FileId(st.st_dev, st.st_ino));
    if (it != mappings().end())
      if (auto header = it->second.lock()) return header;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return nullptr;
  }
  const unsigned char* bytes = nullptr;
  if (st.st_size >= static_cast<off_t>(kBytes)) {
    void* map = ::mmap(nullptr, kBytes, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) bytes = static_cast<const unsigned char*>(map);
  }
  // Even without a mapping the descriptor is kept, for the same reason.
  std::shared_ptr<const StoreHeader> header(new StoreHeader(fd, bytes), [](const StoreHeader* done) {
    const std::lock_guard lock(mappingsMutex());
    for (auto it = mappings().begin(); it != mappings().end();)
      it = it->second.expired() ? mappings().erase(it) : std::next(it);
    delete done;
  });
  mappings()[FileId(st.st_dev, st.st_ino)] = header;
  return header;
}

StoreHeader::~StoreHeader() {
  if (bytes_) ::munmap(const_cast<unsigned char*>(bytes_), kBytes);
  ::close(fd_);
}

}  // namespace vix::registry
