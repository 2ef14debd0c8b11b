#include "platform/updatesign/FileSha256.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vix::updatesign {

namespace {

// The worker wakes for this much new data at least (or for the end), so that a writer of small
// pieces does not wake it for each.
constexpr uint64_t kBatch = 1 << 20;
constexpr size_t kRead = 1 << 20;

// A descriptor for reading the file that pFd is open on, also when pFd is write-only or names
// an anonymous temporary file.
int readingDescriptor(int pFd) {
  if (pFd < 0) return -1;
  const std::string link = "/proc/self/fd/" + std::to_string(pFd);
  return ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

FileSha256::ReadingFd::~ReadingFd() {
  if (fd >= 0) ::close(fd);
}

FileSha256::FileSha256(int pFd) : fd_{readingDescriptor(pFd)}, worker_([this] { run(); }) {}

FileSha256::~FileSha256() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void FileSha256::grown(uint64_t pTotal) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = std::max(written_, pTotal);
    wake = waiting_ && written_ - hashed_ >= kBatch;
  }
  if (wake) wake_.notify_one();
}

std::optional<std::string> FileSha256::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  finishing_ = true;
  wake_.notify_one();
  done_.wait(lock, [this] { return finished_; });
  if (failed_) return std::nullopt;
  return sha_.hexDigest();
}

void FileSha256::run() {
  std::vector<char> buffer(kRead);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    waiting_ = true;
    wake_.wait(lock, [this] { return stopping_ || finishing_ || written_ - hashed_ >= kBatch; });
    waiting_ = false;
    if (stopping_) return;
    if (hashed_ == written_ || failed_) {
      // Only finishing gets here with nothing left: the digest is complete.
      finished_ = true;
      done_.notify_all();
      return;
    }
    const uint64_t from = hashed_;
    const uint64_t to = std::min<uint64_t>(written_, from + kRead);
    lock.unlock();
    bool good = true;
    for (uint64_t at = from; at < to && good;) {
      const ssize_t got =
          ::pread(fd_.fd, buffer.data(), static_cast<size_t>(to - at), static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        good = false;
        break;
      }
      try {
        sha_.update(buffer.data(), static_cast<size_t>(got));
      } catch (const SignError&) {
        good = false;
      }
      at += static_cast<uint64_t>(got);
    }
    lock.lock();
    if (good) {
      hashed_ = to;
    } else {
      failed_ = true;
    }
  }
}

}  // namespace vix::updatesign
