// The hand-over of the root copy: the newest starter file below "Apps\Starter\Bin\", never a
// "VixStarter.*" file, the two passes, the start with the same command line, the message.
#include "starter/flow/RootHandOver.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "starter/tests/StarterFixture.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ProcessEnded;

namespace {

class HandOver : public vix::testing::StarterSandbox {
 protected:
  // A starter file with its modification time in seconds after a fixed moment.
  void starter(const std::string& pPath, int pSeconds, const std::string& pText = "") {
    touch(pPath, pText);
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(folder_.at(pPath), base + std::chrono::seconds(pSeconds));
  }
  // A starter that writes its working folder and its arguments, one a line, to "report".
  void reportingStarter(const std::string& pPath, int pSeconds) {
    starter(pPath, pSeconds,
            "#!/bin/sh\npwd > \"" + folder_.at("report.tmp") +
                "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" + folder_.at("report.tmp") +
                "\"\nmv \"" + folder_.at("report.tmp") + "\" \"" + folder_.at("report") + "\"\n");
    ::chmod(folder_.at(pPath).c_str(), 0755);
  }
  // The report of a started starter; waits at most ten seconds for it.
  std::string report() {
    for (int i = 0; i < 1000 && !std::filesystem::exists(folder_.at("report")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return vix::testing::readFile(folder_.at("report"));
  }
};

TEST_F(HandOver, ChoosesTheNewestStarterFileFirstListedOnTies) {
  make("root/apps/starter/bin");  // the levels are found without regard to case
  starter("root/apps/starter/bin/VixStarter-1.exe", 100);
  starter("root/apps/starter/bin/VixStarter-2.exe", 200);
  starter("root/apps/starter/bin/VixStarter-3.exe", 200);
  starter("root/apps/starter/bin/notes.txt", 900);
  EXPECT_EQ(RootHandOver::choose(win("root") + u"\\"), u"VixStarter-2.exe");
  starter("root/apps/starter/bin/Alt.EXE", 250);
  EXPECT_EQ(RootHandOver::choose(win("root") + u"\\"), u"Alt.EXE");
}

TEST_F(HandOver, NeverChoosesTheRootCopysOwnName) {
  make("root/Apps/Starter/Bin");
  for (const char* name : {"VixStarter.exe", "VIXSTARTER.EXE.bak", "vixstarter.e", "VixStarter.exe.exe"}) {
    starter(std::string("root/Apps/Starter/Bin/") + name, 500);
  }
  EXPECT_EQ(RootHandOver::choose(win("root") + u"\\"), u"");
  starter("root/Apps/Starter/Bin/VixStarter-7.exe", 1);
  EXPECT_EQ(RootHandOver::choose(win("root") + u"\\"), u"VixStarter-7.exe");
}

TEST_F(HandOver, AMissingLevelFindsNothing) {
  make("root/Apps/Starter");
  touch("root/Apps/Starter/Bin");  // a file, not a folder
  make("cwd/Apps/Starter/Bin");
  starter("cwd/Apps/Starter/Bin/VixStarter-1.exe", 1);
  enter("cwd");
  EXPECT_EQ(RootHandOver::choose(win("root") + u"\\"), u"");
  EXPECT_EQ(RootHandOver::choose(win("nothing") + u"\\"), u"");
}

TEST_F(HandOver, StartsWithTheSameCommandLineInThePassFolder) {
  make("root/Apps/Starter/Bin");
  reportingStarter("root/Apps/Starter/Bin/VixStarter-1.exe", 1);
  EXPECT_TRUE(RootHandOver::start(win("root") + u"\\", u"VixStarter-1.exe",
                                  u"Notizen \"C:\\Eigene Dateien\\a b.vxn\" -X=\"q\\\"uote\""));
  EXPECT_EQ(report(), folder_.at("root") + "\nNotizen\nC:\\Eigene Dateien\\a b.vxn\n-X=q\"uote\n");
  // Without execute permission nothing is started.
  starter("root/Apps/Starter/Bin/VixStarter-2.exe", 2, "#!/bin/sh\n");
  EXPECT_FALSE(RootHandOver::start(win("root") + u"\\", u"VixStarter-2.exe", u""));
}

TEST_F(HandOver, FirstPassBelowTheRootCopysFolder) {
  make("root/Apps/Starter/Bin");
  reportingStarter("root/Apps/Starter/Bin/VixStarter-1.exe", 1);
  make("documents/Apps/Starter/Bin");  // planted below the current folder: never run
  reportingStarter("documents/Apps/Starter/Bin/VixStarter-9.exe", 9);
  enter("documents");
  RootHandOver handOver(u"-A", win("root") + u"\\", windows_);
  EXPECT_THROW(handOver.PRESTARTER(), ProcessEnded);
  EXPECT_EQ(report(), folder_.at("root") + "\n-A\n");
  EXPECT_EQ(windows_.exitCode, 0);
  EXPECT_TRUE(windows_.shown.empty());
}

// The unattended installer run reports to its caller: the root copy ends only after the working
// copy, with its exit code; any other hand-over ends at once.
TEST_F(HandOver, AnUnattendedInstallerRunEndsWithTheWorkingCopysExitCode) {
  struct Ended {
    int code;
  };
  make("root/Apps/Starter/Bin");
  starter("root/Apps/Starter/Bin/VixStarter-1.exe", 1,
          "#!/bin/sh\nsleep 0.2\nprintf '%s\\n' \"$@\" > \"" + folder_.at("report") + "\"\nexit 3\n");
  ::chmod(folder_.at("root/Apps/Starter/Bin/VixStarter-1.exe").c_str(), 0755);
  const auto end = [](int pCode) { throw Ended{pCode}; };
  struct Case {
    const char16_t* line;
    bool waits;
  };
  const Case cases[] = {
      {u"-INSTALLER -SYNC -SOURCE \"/a b/\" -TARGET \"/c/\"", true},
      {u"-SYNC", true},
      {u"-INSTALLER -SYNC=TRUE", true},
      {u"-INSTALLER", false},
      {u"Notizen \"notes -sync.txt\"", false},
      {u"-SYNCHRON", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RootHandOver::waits(c.line), c.waits) << toUtf8(c.line);
  }
  RootHandOver handOver(u"-INSTALLER -SYNC", win("root") + u"\\", windows_, end);
  try {
    handOver.PRESTARTER();
    ADD_FAILURE() << "the hand-over returned";
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, 3);
    // Waited for: the working copy has already written its report.
    EXPECT_EQ(vix::testing::readFile(folder_.at("report")), "-INSTALLER\n-SYNC\n");
  }
  // A working copy that cannot be started ends the root copy with 1.
  ::chmod(folder_.at("root/Apps/Starter/Bin/VixStarter-1.exe").c_str(), 0644);
  try {
    handOver.PRESTARTER();
    ADD_FAILURE() << "the hand-over returned";
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.code, 1);
  }
}

TEST_F(HandOver, SecondPassFromTheSuiteRoot) {
  make("suite/Apps/Starter/Bin");
  touch("suite/VixRoot.inf");
  reportingStarter("suite/Apps/Starter/Bin/VixStarter-2.exe", 2);
  make("copy");
  ::setenv("MORVANE", folder_.at("suite").c_str(), 1);
  RootHandOver handOver(u"Notizen", win("copy") + u"\\", windows_);
  EXPECT_THROW(handOver.PRESTARTER(), ProcessEnded);
  EXPECT_EQ(report(), folder_.at("suite") + "\nNotizen\n");
}

TEST_F(HandOver, NothingFoundShowsTheMessageAndEnds) {
  make("suite");
  touch("suite/VixRoot.inf");
  make("copy");
  ::setenv("MORVANE", folder_.at("suite").c_str(), 1);
  RootHandOver handOver(u"", win("copy") + u"\\", windows_);
  EXPECT_THROW(handOver.PRESTARTER(), ProcessEnded);
  EXPECT_EQ(windows_.exitCode, 1) << "nothing was started";
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(windows_.shown[0],
            "system: Der Vix Starter konnte nicht gefunden werden! (" + toUtf8(win("suite")) + ")");
}

TEST_F(HandOver, AWorkingCopyThatCannotBeStartedEndsWithOne) {
  make("root/Apps/Starter/Bin");
  starter("root/Apps/Starter/Bin/VixStarter-1.exe", 1, "#!/bin/sh\n");
  ::chmod(folder_.at("root/Apps/Starter/Bin/VixStarter-1.exe").c_str(), 0644);
  RootHandOver handOver(u"Notizen", win("root") + u"\\", windows_);
  EXPECT_THROW(handOver.PRESTARTER(), ProcessEnded);
  EXPECT_EQ(windows_.exitCode, 1) << "nothing was started";
}

// An elevated run chooses only in the suite it was handed, whatever lies below its own folder
// or the current one, and hands that folder on to the working copy.
TEST_F(HandOver, AnElevatedRunChoosesOnlyInTheHandedSuite) {
  make("own/Apps/Starter/Bin");
  reportingStarter("own/Apps/Starter/Bin/VixStarter-9.exe", 9);
  make("handed suite/Apps/Starter/Bin");
  reportingStarter("handed suite/Apps/Starter/Bin/VixStarter-1.exe", 1);
  make("root home");
  enter("root home");
  handedSuite = folder_.at("handed suite");
  RootHandOver handOver(u"UPDATE -BASEPATH /elsewhere", win("own") + u"\\", windows_);
  EXPECT_THROW(handOver.PRESTARTER(), ProcessEnded);
  EXPECT_EQ(report(), folder_.at("handed suite") + "\n--elevated-suite\n" + folder_.at("handed suite") +
                          "\nUPDATE\n-BASEPATH\n/elsewhere\n");
  EXPECT_TRUE(windows_.shown.empty());

  // A handed folder without a working copy: the message, and nothing else is looked for.
  handedSuite = folder_.at("root home");
  RootHandOver nothing(u"UPDATE", win("own") + u"\\", windows_);
  EXPECT_THROW(nothing.PRESTARTER(), ProcessEnded);
  handedSuite.clear();
  ASSERT_EQ(windows_.shown.size(), 1u);
  EXPECT_EQ(windows_.shown[0].rfind("system: Der Vix Starter konnte nicht gefunden werden!", 0), 0u)
      << windows_.shown[0];
}

}  // namespace
