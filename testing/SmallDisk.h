// A small file system for tests of a full disk: a child process gets a private mount
// namespace (and a user namespace of its own where the test does not run as root) in which a
// tmpfs of a few blocks or inodes is mounted on a folder, and runs the body there. Nothing of
// the mount is seen outside the child, and it goes with the child.
//
// The body runs in the forked child: it reports through its exit code and through files
// outside the mount, never through the test framework's assertions.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "testing/RunProcess.h"

namespace vix::testing {

class SmallDisk {
 public:
  // Exit codes of a child whose mount could not be had.
  static constexpr int kNoNamespace = 120;
  static constexpr int kNoMount = 121;

  // pOptions: the tmpfs options, e.g. "size=64k" or "nr_inodes=4".
  SmallDisk(std::string pFolder, std::string pOptions)
      : folder_(std::move(pFolder)), options_(std::move(pOptions)) {}

  // The body's exit code; -1 when the child was killed at the bound. pcSkip says why the
  // machine cannot mount one (then the result is kNoNamespace or kNoMount).
  int run(const std::function<int()>& pBody, std::string* pcSkip,
          std::chrono::milliseconds pBound = std::chrono::seconds(120)) const {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(kNoNamespace);
      } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
                 !put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                 !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
        ::_exit(kNoNamespace);
      }
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
      const std::string options = options_ + ",mode=0755";
      if (::mount("vixsmalldisk", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) ::_exit(kNoMount);
      int rc = 125;
      try {
        rc = pBody();
      } catch (...) {
        // The forked child never unwinds into the test runner's frames: it ends here.
      }
      ::_exit(rc);
    }
    const int rc = waitBounded(pid, pBound);
    if (rc == kNoNamespace) *pcSkip = "this machine gives a test no mount namespace of its own";
    if (rc == kNoMount) *pcSkip = "this machine lets a test mount no tmpfs";
    return rc;
  }

  // Fills the free space of the mount with one file until the disk is full; its path.
  std::string fill() const {
    const std::string filler = folder_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return filler;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
    return filler;
  }

 private:
  static bool put(const char* pFile, const std::string& pText) {
    const int fd = ::open(pFile, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, pText.data(), pText.size()) == static_cast<ssize_t>(pText.size());
    ::close(fd);
    return ok;
  }

  std::string folder_;
  std::string options_;
};

}  // namespace vix::testing
