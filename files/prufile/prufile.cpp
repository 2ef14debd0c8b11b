// The file-cut support library: sets a file's length, creating the file when it is
// missing. The path is the native file name (UTF-8 bytes, zero-terminated); the caller
// has already turned the suite's Windows path into it. Failures are silent by contract.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#define PRUFILE_EXPORT extern "C" __attribute__((visibility("default")))

PRUFILE_EXPORT void File_Cut(const char* path, int32_t length) {
  if (path == nullptr || *path == '\0') return;
  int fd;
  do {
    fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  // A negative end cannot be set; the file stays as it is (created, when it was missing).
  if (length >= 0) {
    int rc;
    do {
      rc = ::ftruncate(fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
  }
  ::close(fd);
}
