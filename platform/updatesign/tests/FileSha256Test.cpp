#include "platform/updatesign/FileSha256.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <system_error>

#include "testing/TestFiles.h"

using namespace vix::updatesign;

namespace {

class FileSha256Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Write-only, as a file being downloaded is.
    fd_ = ::open(folder_.at("file").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  vix::testing::ScratchFolder folder_{"filesha256"};
  int fd_ = -1;
};

// Pieces of every size, small ones that never wake the worker alone and large ones beyond its
// batch, written while it hashes; the digest is the whole file's.
TEST_F(FileSha256Test, HashesWhatWasWrittenWhileItIsWritten) {
  const struct {
    size_t piece;
    size_t total;
  } cases[] = {{0, 0}, {1, 1}, {7, 100000}, {16384, 5 << 20}, {3 << 20, 7 << 20}, {5 << 20, (5 << 20) + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    std::string all(c.total, '\0');
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i * 131 + i / 4096);
    FileSha256 hash(fd_);
    for (size_t at = 0; at < all.size(); at += c.piece) {
      const size_t n = std::min(c.piece, all.size() - at);
      ASSERT_EQ(::pwrite(fd_, all.data() + at, n, static_cast<off_t>(at)), static_cast<ssize_t>(n));
      hash.grown(at + n);
    }
    EXPECT_EQ(hash.finish(), sha256Hex(all));
  }
}

TEST_F(FileSha256Test, AnAnonymousFileIsHashedToo) {
  const int anonymous = ::open(folder_.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(anonymous, 0);
  FileSha256 hash(anonymous);
  ASSERT_EQ(::write(anonymous, "abc", 3), 3);
  // The writer's descriptor may go before the digest is asked for.
  ::close(anonymous);
  hash.grown(3);
  EXPECT_EQ(hash.finish(), sha256Hex("abc"));
}

TEST_F(FileSha256Test, AFileThatCannotBeReadBackHasNoDigest) {
  ASSERT_EQ(::write(fd_, "abc", 3), 3);
  {
    // More announced than the file holds: the read back comes up short.
    FileSha256 hash(fd_);
    hash.grown(4);
    EXPECT_EQ(hash.finish(), std::nullopt);
  }
  {
    FileSha256 hash(-1);
    hash.grown(3);
    EXPECT_EQ(hash.finish(), std::nullopt);
  }
  // Dropped without finish(), with work pending: the worker stops.
  FileSha256 hash(fd_);
  hash.grown(3);
}

size_t openDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

// While it lives, threads made without attributes ask for a stack no machine has, so that
// making one fails.
class NoThreads {
 public:
  NoThreads() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 46);
    set_ = pthread_setattr_default_np(&huge) == 0;
    pthread_attr_destroy(&huge);
  }
  ~NoThreads() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  bool set() const { return set_; }

 private:
  pthread_attr_t saved_;
  bool set_ = false;
};

}  // namespace

// The worker cannot be started after the reading descriptor is open: the set-up throws and
// leaves no descriptor behind.
TEST_F(FileSha256Test, ASetUpThatThrowsLeavesNoDescriptorOpen) {
  ASSERT_EQ(::write(fd_, "abc", 3), 3);
  const size_t before = openDescriptors();
  bool threw = false;
  {
    NoThreads noThreads;
    ASSERT_TRUE(noThreads.set());
    try {
      FileSha256 hash(fd_);
    } catch (const std::system_error&) {
      threw = true;
    }
  }
  ASSERT_TRUE(threw) << "the worker started: nothing was tried";
  EXPECT_EQ(openDescriptors(), before);
  // Threads can be made again: the next object hashes as ever.
  FileSha256 hash(fd_);
  hash.grown(3);
  EXPECT_EQ(hash.finish(), sha256Hex("abc"));
}
