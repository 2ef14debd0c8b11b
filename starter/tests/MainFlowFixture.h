// A suite root in a sandbox for the main flow: applications with executables of chosen times,
// an application database, a cache and desktop folder of its own, a fixed clock, a splash
// window and a starter of programs that only record what they were asked to do.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/LocalClock.h"
#include "starter/flow/cls_Starter.h"
#include "starter/tests/StarterFixture.h"

namespace vix::testing {
using namespace vix::starter;

class FakeSplash : public StarterSplash {
 public:
  int shows = 0;
  std::map<Line, Text> lines;
  std::vector<std::string> actions;  // every text the action line was given

  void showWindow() override { ++shows; }
  Text line(Line pLine) override { return lines[pLine]; }
  void setLine(Line pLine, const Text& pText) override {
    lines[pLine] = pText;
    if (pLine == Line::action) actions.push_back(toUtf8(pText));
  }
};

struct Started {
  std::string program;
  std::vector<std::string> arguments;
  std::string folder;
  bool wait = false;
};

class MainFlowSandbox : public StarterSandbox {
 protected:
  // The fixed "now" of every test: 15 December 2026, 12:00:00.
  static constexpr LocalMoment kNow{2026, 12, 15, 12, 0, 0, 0};

  void SetUp() override {
    StarterSandbox::SetUp();
    make("suite");
    touch("suite/VixRoot.inf");
    make("cwd");
    enter("cwd");
    ::setenv("MORVANE", folder_.at("suite").c_str(), 1);
    ::setenv("XDG_DATA_HOME", make("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", make("config").c_str(), 1);
    make("desktop");
    touch("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + folder_.at("desktop") + "\"\n");
    // The installation check's Windows folder: its rights probe writes there.
    ::setenv("VIX_WINROOT", make("windows").c_str(), 1);
    make("windows/System32");
    clock_ = setLocalClock([] { return kNow; });
  }
  void TearDown() override {
    setLocalClock(clock_);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("VIX_WINROOT");
    StarterSandbox::TearDown();
  }

  // An executable below the suite with its modification time pSeconds after a fixed moment.
  std::string program(const std::string& pRelative, int pSeconds = 0, const std::string& pText = "") {
    std::filesystem::create_directories(
        std::filesystem::path(folder_.at("suite/" + pRelative)).parent_path());
    const std::string path = folder_.at("suite/" + pRelative);
    touch("suite/" + pRelative, pText.empty() ? pRelative : pText);
    ::chmod(path.c_str(), 0755);
    setTime(path, pSeconds);
    return path;
  }
  // One moment for the whole process, in whole seconds: two files given the same pSeconds get
  // the same time, however far apart they are made.
  static void setTime(const std::string& pPath, int pSeconds) {
    static const auto base = std::chrono::floor<std::chrono::seconds>(
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    std::filesystem::last_write_time(pPath, base + std::chrono::seconds(pSeconds));
  }
  void database(const std::string& pRecords) {
    make("suite/Apps/Starter/Resources/AppDB");
    touch("suite/Apps/Starter/Resources/AppDB/AppDB.vix-db", "VIX-DB 1\n" + pRecords);
    touch("suite/Apps/Starter/Resources/AppDB/AppDB.vix-dbh", "VIX-DBH 1\n[DATABASE]\nNAME=Test\n");
  }
  std::string cacheFile(const std::string& pName) {
    return folder_.at("data") + "/vix/common/Morvane/BinCache/" + pName;
  }

  // Runs the start-up and the main flow on pLine; true when the flow returned instead of
  // ending the process.
  bool run(const std::string& pLine, StarterTraits pTraits = {}) {
    programCommandLine = fromUtf8(pLine);
    starter_ = std::make_unique<cls_Starter>(pTraits, windows_, &splash_);
    starter_->setRunner([this](const std::string& pProgram, const std::vector<Text>& pArguments,
                               const std::string& pFolder, bool pWait) {
      Started s{pProgram, {}, pFolder, pWait};
      for (const Text& a : pArguments) s.arguments.push_back(toUtf8(a));
      started_.push_back(s);
    });
    if (!libraryFolder_.empty()) starter_->databaseLibraryFolder = libraryFolder_;
    try {
      starter_->RUN(u"VixStarter-1");
      starter_->X();
      return true;
    } catch (const ProcessEnded&) {
      return false;
    }
  }

  FakeSplash splash_;
  std::unique_ptr<cls_Starter> starter_;
  std::vector<Started> started_;
  std::string libraryFolder_;  // a folder without libvixombr.so: no database class
  LocalClockHook clock_;
};

}  // namespace vix::testing
