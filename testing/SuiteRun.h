// Whole-program runs on an example suite, for the end-to-end tests and the start-up benchmark:
// the suite assembled from the build by scripts/assemble-suite.cmake, an environment of its
// own for each run (registry, data and configuration folders, dialog script and log, the
// example program's report), and the processes of a run waited for with a bound.
//
// The test process becomes a subreaper, so the starters and applications that a started
// program leaves behind come back to it as children: a run is over when no child is left, and
// a run that overstays its bound is ended by killing every child that remains.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "examples/app/ExampleReport.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/ChildProcess.h"
#include "testing/TestFiles.h"

namespace vix::testing {

// The exit codes of the processes of one run (128 + n for signal n), in the order they ended.
struct RunOutcome {
  std::vector<int> exits;
  bool timedOut = false;
};

namespace suiterun {

inline std::vector<pid_t> childrenOfThisProcess() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

// Kills every child of this process but those in pKeep, round after round, since the orphans of
// a killed program become children only once it has gone.
inline void killChildrenBut(const std::set<pid_t>& pKeep) {
  for (int round = 0; round < 50; ++round) {
    std::vector<pid_t> children = childrenOfThisProcess();
    std::erase_if(children, [&](pid_t child) { return pKeep.count(child) > 0; });
    if (children.empty()) break;
    for (pid_t child : children) ::kill(child, SIGKILL);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
  }
}

}  // namespace suiterun

// Orphaned descendants of the programs this process starts become its children from now on.
inline void becomeSubreaper() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("PR_SET_CHILD_SUBREAPER failed");
}

// Waits until this process has no child left, at most pBound; then every child left is killed
// (and their orphans too) and the outcome says so.
inline RunOutcome waitForAllChildren(std::chrono::milliseconds pBound) {
  RunOutcome outcome;
  const auto end = std::chrono::steady_clock::now() + pBound;
  for (;;) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      if (WIFEXITED(status)) outcome.exits.push_back(WEXITSTATUS(status));
      if (WIFSIGNALED(status)) outcome.exits.push_back(128 + WTERMSIG(status));
      continue;
    }
    if (pid < 0 && errno == ECHILD) return outcome;
    if (pid < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.timedOut = true;
  suiterun::killChildrenBut({});
  return outcome;
}

// Waits until every child of this process but those in pKeep (a server the test keeps running)
// has ended, at most pBound; then the others are killed and the outcome says so. A program that
// ended may have left children, which become ours only then: the run is over only when a look
// finds no other child at all.
inline RunOutcome waitForChildrenBut(const std::set<pid_t>& pKeep, std::chrono::seconds pBound) {
  RunOutcome outcome;
  const auto end = std::chrono::steady_clock::now() + pBound;
  for (;;) {
    bool found = false;
    for (const pid_t child : suiterun::childrenOfThisProcess()) {
      if (pKeep.count(child)) continue;
      found = true;
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        if (WIFEXITED(status)) outcome.exits.push_back(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) outcome.exits.push_back(128 + WTERMSIG(status));
      }
    }
    if (!found) return outcome;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.timedOut = true;
  suiterun::killChildrenBut(pKeep);
  return outcome;
}

// pWhen as the starter stamps its registry values, "yyyy-mm-dd HH:MM:SS" in local time.
inline std::string localStamp(time_t pWhen) {
  tm parts{};
  localtime_r(&pWhen, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

inline void writeText(const std::string& pPath, const std::string& pText) {
  std::ofstream out(pPath, std::ios::binary | std::ios::trunc);
  out << pText;
  if (!out.flush()) throw std::runtime_error("cannot write " + pPath);
}

inline std::string readText(const std::string& pPath) {
  std::ifstream in(pPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An example suite assembled from this build's programs into pFolder (which must not exist or
// be empty), with a second working copy of the starter: "Apps\Starter\Bin\VixStarter-2.exe" is
// the real starter, "VixStarter-1.exe" an hour older and listed first, the example program under
// that name. A hand-over that chose it would start the example program, whose report names it.
class ExampleSuite {
 public:
  // pSystemFolder (native, optional): the system folder that also gets the tool stand-ins and
  // the support libraries, as `make suite` gives it.
  explicit ExampleSuite(std::string pFolder, const std::string& pSystemFolder = {})
      : root_(std::move(pFolder)) {
    std::vector<std::string> arguments = {"-DVIX_BIN_DIR=" VIX_BIN_DIR, "-DVIX_LOGO=" VIX_EXAMPLE_LOGO,
                                          "-DVIX_SUITE_DIR=" + root_};
    if (!pSystemFolder.empty()) arguments.push_back("-DVIX_SYSTEM_DIR=" + pSystemFolder);
    arguments.push_back("-P");
    arguments.push_back(VIX_SOURCE_DIR "/scripts/assemble-suite.cmake");
    ChildProcess assembly(VIX_CMAKE_COMMAND, arguments);
    if (!assembly.waitForEnd(std::chrono::seconds(60)) || assembly.exitCode() != 0) {
      throw std::runtime_error("the example suite could not be assembled in " + root_);
    }
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(root_) / "Apps/Starter/Bin";
    fs::rename(bin / "VixStarter-1.exe", bin / "VixStarter-2.exe");
    fs::copy_file(VIX_BIN_DIR "/vix_example_app", bin / "VixStarter-1.exe");
    fs::last_write_time(bin / "VixStarter-1.exe",
                        fs::last_write_time(bin / "VixStarter-2.exe") - std::chrono::hours(1));
  }

  const std::string& root() const { return root_; }
  std::string at(const std::string& pRelative) const { return root_ + "/" + pRelative; }
  // The numbered starters an update has added beside the two the suite comes with.
  std::vector<std::string> addedStarters() const {
    std::vector<std::string> added;
    for (const auto& entry : std::filesystem::directory_iterator(at("Apps/Starter/Bin"))) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("VixStarter-", 0) == 0 && name != "VixStarter-1.exe" && name != "VixStarter-2.exe")
        added.push_back(name);
    }
    return added;
  }

 private:
  std::string root_;
};

// The folders and files of one run below pFolder, and for the life of the object the
// environment that points there. The variables that name a suite root, a drive map or a
// developer folder are removed; a root source is the caller's choice (set()). The system folder
// holds this build's support libraries with their times, as the first start's installation
// check leaves a machine (an example suite delivers the same files in "Libs\Static\bin\").
class RunEnvironment {
 public:
  explicit RunEnvironment(std::string pFolder) : folder_(std::move(pFolder)) {
    for (const char* sub : {"registry", "data", "config", "temp", "windows/System32"})
      std::filesystem::create_directories(at(sub));
    for (const char* library : {"libvixombr.so", "libprut1.so", "libprutime.so", "libprufile.so"}) {
      const std::filesystem::path built = std::filesystem::path(VIX_BIN_DIR) / library;
      std::error_code missing;
      const auto time = std::filesystem::last_write_time(built, missing);
      if (missing) continue;
      const std::string placed = at("windows/System32/") + library;
      std::filesystem::copy_file(built, placed, std::filesystem::copy_options::overwrite_existing);
      // In whole seconds, as the assembly's copies have them (CMake's file(COPY) keeps no more).
      std::filesystem::last_write_time(placed, std::chrono::floor<std::chrono::seconds>(time));
    }
    writeText(dialogScript(), "");
    for (const char* name : {"KEL_MORVANE", "MORVANE", "MORVANE_BETA", "VIX_DEV_ROOT", "VIX_DRIVES"}) {
      environment_.unset(name);
    }
    environment_.set("VIX_REGISTRY_DIR", at("registry"));
    environment_.set("XDG_DATA_HOME", at("data"));
    environment_.set("XDG_CONFIG_HOME", at("config"));
    environment_.set("TEMP", at("temp"));
    // The installation check's Windows folder: its rights probe writes there.
    environment_.set("VIX_WINROOT", at("windows"));
    environment_.set("QT_QPA_PLATFORM", "offscreen");
    environment_.set("VIX_DIALOG_SCRIPT", dialogScript());
    environment_.set("VIX_DIALOG_LOG", dialogLog());
    environment_.set("VIX_EXAMPLE_REPORT", report());
    environment_.set("VIX_EXAMPLE_EXIT", "1");
  }

  std::string at(const std::string& pRelative) const { return folder_ + "/" + pRelative; }
  std::string report() const { return at("report.txt"); }
  std::string dialogScript() const { return at("dialogs.txt"); }
  std::string dialogLog() const { return at("dialogs.log"); }
  // The cache folder of the applications: the common application data's "Morvane\BinCache".
  std::string cacheFolder() const { return at("data/vix/common/Morvane/BinCache"); }

  void set(const std::string& pName, const std::string& pValue) { environment_.set(pName, pValue); }
  void unset(const std::string& pName) { environment_.unset(pName); }

 private:
  std::string folder_;
  EnvironmentScope environment_;
};

}  // namespace vix::testing
