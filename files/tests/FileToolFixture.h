// A scratch folder per test for the file tools' tests: native helpers to lay out a small
// tree, and the Windows path text by which the file tools are given its names. The test runs
// with the scratch folder as its current folder, so that a relative name never reaches
// anything outside it.
#pragma once

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/WinPath.h"

namespace filetools {

namespace fs = std::filesystem;

class ScratchTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "filetool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern).string();
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(previous_, ec);
    // Read-only leftovers must not stop the clean-up.
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
         ++it) {
      if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }

  std::string native(const std::string& relative = "") const {
    return relative.empty() ? root_ : root_ + "/" + relative;
  }
  // The Windows path text of a path below the scratch folder ("x/a.txt" -> "Z:\...\x\a.txt").
  vix::Text win(const std::string& relative = "") const { return vix::winpath::toWindows(native(relative)); }
  vix::Text folder(const std::string& relative = "") const {
    vix::Text text = win(relative);
    if (text.back() != u'\\') text += u'\\';
    return text;
  }

  void file(const std::string& relative, const std::string& content = "x") const {
    fs::create_directories(fs::path(native(relative)).parent_path());
    std::ofstream(native(relative), std::ios::binary) << content;
  }
  void dir(const std::string& relative) const { fs::create_directories(native(relative)); }
  std::string contentOf(const std::string& relative) const {
    std::ifstream in(native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& relative) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(native(relative), ec));
  }

  // Runs `body` in a child process as an ordinary user and gives its exit code (-1 when it
  // did not end by itself within a minute). Root is refused by no permission, so a test run
  // as root hands the scratch tree to the user "nobody" and becomes that user in the child.
  int asOrdinaryUser(const std::function<int()>& body) const {
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    if (root) {
      if (lchown(root_.c_str(), kNobody, kNobody) != 0) return -1;
      for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return -1;
      }
    }
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
      int rc = 125;
      try {
        rc = body();
      } catch (...) {
        // The forked child never unwinds into the test runner's frames: it ends here.
      }
      _exit(rc);
    }
    int status = 0;
    const bool ended =
        vix::waitFor(std::chrono::minutes(1), [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string root_;
  fs::path previous_;
};

// The class library's own error with its source and description.
inline auto raisesLibrary(const std::string& source, const std::string& description) {
  return testing::Throws<vix::VixError>(
      testing::AllOf(testing::Property(&vix::VixError::number, vix::err::kLibrary),
                     testing::Property(&vix::VixError::source, source),
                     testing::Property(&vix::VixError::description, description)));
}

// Sets an environment variable for one scope and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace filetools
