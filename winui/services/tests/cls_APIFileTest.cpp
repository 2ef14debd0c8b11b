#include "winui/services/cls_APIFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/forms/Application.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/CommandLine.h"
#include "winui/services/tests/SystemFixture.h"

using namespace vix;
using vix::testing::errorNumberOf;
using vix::testing::readFile;
namespace fs = std::filesystem;

namespace {

class APIFile : public vix::testing::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    std::filesystem::current_path(scratch_.path());
  }
  std::string script(const std::string& relative, const std::string& body, bool executable = true) {
    const std::string path = at(relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  // The lines recording programs wrote, sorted, once `count` have come (bounded): programs
  // started without waiting may finish in any order.
  std::set<std::string> recorded(const std::string& file, size_t count) {
    std::set<std::string> lines;
    waitFor(std::chrono::seconds(10), [&] {
      std::istringstream text(readFile(file));
      lines.clear();
      for (std::string line; std::getline(text, line);) lines.insert(line);
      return lines.size() >= count;
    });
    return lines;
  }
};

}  // namespace

TEST_F(APIFile, ExecuteWaitReturnsTheExitCode) {
  cls_APIFile& f = API().FILE();
  EXPECT_EQ(f.EXECUTEWAIT(u"sh -c \"exit 3\""), 3);
  EXPECT_EQ(f.EXECUTEWAIT(u"sh -c \"exit 0\"", 1), 0);
  EXPECT_EQ(f.EXECUTEWAIT(u"sh -c \"kill -KILL $$\""), 128 + SIGKILL);
}

TEST_F(APIFile, ExecuteWaitOfWhatCannotStartRaisesAndStartsNothing) {
  cls_APIFile& f = API().FILE();
  script("NoExec.exe", "touch started", false);
  EXPECT_EQ(errorNumberOf([&] { f.EXECUTEWAIT(u"no-such-program-at-all"); }), 53);
  EXPECT_EQ(errorNumberOf([&] { f.EXECUTEWAIT(u"\"Z:\\no such\\folder\\x.exe\" -a"); }), 53);
  EXPECT_EQ(errorNumberOf([&] { f.EXECUTEWAIT(u"noexec -a"); }), 70);
  EXPECT_FALSE(fs::exists(at("started")));
}

TEST_F(APIFile, NamesWithBlanksQuotesAndShellCharactersStayOneArgument) {
  // A program in a folder whose name a shell would take apart, given one such argument.
  const std::string dir = "Apps/My App; $(touch pwned1)";
  script(dir + "/Show Args.exe", "printf '%s|' \"$@\" > \"$0.out\"");
  const Text program = winpath::toWindows(at(dir + "/Show Args.exe"));
  const Text weird = u"Doc \"1\" $HOME; touch pwned2 & `touch pwned3`.txt";
  EXPECT_EQ(API().FILE().EXECUTEWAIT(quoteArgument(program) + u" " + quoteArgument(weird) + u" -x"), 0);
  EXPECT_EQ(readFile(at(dir + "/Show Args.exe.out")), toUtf8(weird) + "|-x|");
  for (const char* f : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(at(f))) << f;
}

TEST(APIFileGui, TimersKeepTickingWhileItWaits) {
  forms::startOffscreen();  // the application lets the wait run Qt's events
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);
  EXPECT_EQ(API().FILE().EXECUTEWAIT(u"sh -c \"sleep 0.4; exit 7\""), 7);
  EXPECT_GE(ticks, 3);
}

TEST_F(APIFile, ExecuteOpensDocumentsAndStartsPrograms) {
  // A recording stand-in for xdg-open on PATH, and a decoy in the current folder.
  script("bin/xdg-open", "printf '%s|%s\\n' \"$PWD\" \"$*\" >> \"" + at("opened") + "\"");
  script("xdg-open", "touch decoy");
  setenv("PATH", (at("bin") + ":" + getenv("PATH")).c_str(), 1);
  folder("docs");
  std::ofstream(at("docs/Brief.txt")) << "x";
  std::ofstream(at("docs/-n.txt")) << "x";
  const std::string work = folder("c/Work");
  script("c/Work/tool", "printf '%s|%s|%s\\n' \"$PWD\" \"$1\" \"$2\" >> \"" + at("ran") + "\"");
  setenv("VIX_DRIVES", ("C:=" + at("c")).c_str(), 1);

  cls_APIFile& f = API().FILE();
  f.Execute(0, u"C:\\Missing.txt");  // opens nothing
  f.Execute(0, u"brief.TXT", winpath::toWindows(at("docs")));
  f.Execute(0, u"-n.txt", winpath::toWindows(at("docs")) + u"\\");
  f.Execute(0, u"https://example.invalid/a?b=1;c");  // handed over, never fetched here
  std::ofstream(at("docs/Stick.txt")) << "plain text, but executable as on a FAT stick";
  chmod(at("docs/Stick.txt").c_str(), 0755);
  f.Execute(0, winpath::toWindows(at("docs/Stick.txt")));
  const std::set<std::string> opened = {
      at("docs") + "|" + at("docs/Brief.txt"), at("docs") + "|" + at("docs/-n.txt"),
      scratch_.path() + "|https://example.invalid/a?b=1;c", scratch_.path() + "|" + at("docs/Stick.txt")};
  EXPECT_EQ(recorded(at("opened"), 4), opened);

  f.Execute(0, u"tool", u"C:\\Work", u"/x \"a b\"");
  EXPECT_EQ(recorded(at("ran"), 1), std::set<std::string>{work + "|/x|a b"});
  EXPECT_FALSE(fs::exists(at("decoy")));
}

TEST_F(APIFile, RecycleMovesIntoTheTrash) {
  setenv("XDG_DATA_HOME", folder("data").c_str(), 1);
  setenv("HOME", folder("home").c_str(), 1);
  std::ofstream(at("Alt.txt")) << "old";
  cls_APIFile& f = API().FILE();
  EXPECT_TRUE(f.RECYCLE(winpath::toWindows(at("alt.txt"))));
  EXPECT_FALSE(fs::exists(at("Alt.txt")));
  EXPECT_EQ(readFile(at("data/Trash/files/Alt.txt")), "old");
  EXPECT_TRUE(fs::exists(at("data/Trash/info/Alt.txt.trashinfo")));

  std::ofstream(at("keep.tmp")) << "x";
  EXPECT_FALSE(f.RECYCLE(winpath::toWindows(at("gone.txt"))));
  EXPECT_FALSE(f.RECYCLE(winpath::toWindows(at("*.tmp"))));
  EXPECT_FALSE(f.RECYCLE(u""));
  EXPECT_FALSE(f.RECYCLE(u"Q:\\unmapped.txt"));
  EXPECT_TRUE(fs::exists(at("keep.tmp")));
}
