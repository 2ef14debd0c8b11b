// RemoveDrive as a real process against a recording udisksctl put first on PATH and a mount
// table of the test's own: the commands it gives, that it runs from a private copy of itself,
// the busy retries, its failures and what it refuses to eject.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/RunProcess.h"
#include "testing/TestFiles.h"

using namespace vix::testing;
using vix::testing::readFile;
using vix::testing::ScratchFolder;

namespace {

// One line of the udisks log, split at its two tabs: the arguments udisksctl got, the readlink of
// the starting process's /proc exe and of its cwd.
struct Call {
  std::string arguments;
  std::string program;  // of the process that started udisksctl
  std::string folder;   // its working folder
};

class RemoveDrive : public ::testing::Test {
 protected:
  // The table in /proc/mounts form gives the tests three cases: / on /dev/vda is the system
  // volume, /run is tmpfs without a block device, and /dev/sdz1 is mounted on media/STICK, whose
  // subfolder Morvane lets a path inside the volume name it.
  void SetUp() override {
    std::filesystem::create_directories(folder_.at("media/STICK/Morvane"));
    std::ofstream(folder_.at("mounts")) << "/dev/vda / ext4 rw 0 0\n"
                                        << "tmpfs /run tmpfs rw 0 0\n"
                                        << "/dev/sdz1 " << folder_.at("media/STICK") << " vfat rw 0 0\n";
  }

  // emplace keeps any value the caller already gave, so a test's own environment wins over these
  // defaults.
  ProcessResult run(const std::vector<std::string>& pArguments,
                    std::map<std::string, std::string> pEnvironment = {}, bool pWithUdisks = true) {
    pEnvironment.emplace("VIX_MOUNT_TABLE", folder_.at("mounts"));
    pEnvironment.emplace("VIX_UDISKS_LOG", folder_.at("udisks.log"));
    // Without the stand-in the search path is a folder of the test's own: the machine's
    // udisksctl (every desktop has udisks2) is never found.
    std::filesystem::create_directories(folder_.at("no-programs"));
    pEnvironment.emplace("PATH", pWithUdisks ? std::string(VIX_TEST_UDISKS_DIR) + ":/usr/bin:/bin"
                                             : folder_.at("no-programs"));
    // Thirty seconds leaves room for the ten-second busy wait of GivesUpAfterTenSecondsBusy.
    return runProcess(VIX_TOOL_REMOVEDRIVE, pArguments, pEnvironment, std::chrono::seconds(30));
  }

  std::vector<Call> calls() {
    std::vector<Call> result;
    std::istringstream in(readFile(folder_.at("udisks.log")));
    for (std::string line; std::getline(in, line);) {
      // For "unmount -b /dev/sdz1\tPROG\t/", a is 20 and b is the tab after PROG, giving arguments
      // "unmount -b /dev/sdz1", program PROG and folder "/".
      const size_t a = line.find('\t'), b = line.find('\t', a + 1);
      result.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return result;
  }
  std::vector<std::string> arguments() {
    std::vector<std::string> result;
    for (const Call& call : calls()) result.push_back(call.arguments);
    return result;
  }

  ScratchFolder folder_{"vix-removedrive"};
};

// The tool must give udisksctl its commands from a copy that has already been deleted, and it must
// run in "/".
TEST_F(RemoveDrive, UnmountsAndPowersOffFromACopyOfItself) {
  const ProcessResult result = run({folder_.at("media/STICK"), "-l"});
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ((std::vector<std::string>{"unmount -b /dev/sdz1", "power-off -b /dev/sdz1"}), arguments());
  for (const Call& call : calls()) {
    // Not the built program: the copy, already removed from its private folder.
    EXPECT_EQ(std::string::npos,
              call.program.find(std::filesystem::path(VIX_TOOL_REMOVEDRIVE).parent_path().string()))
        << call.program;
    EXPECT_NE(std::string::npos, call.program.find("/vix-removedrive-")) << call.program;
    // For an executable that has been removed, Linux appends " (deleted)" to the target of
    // /proc/PID/exe.
    EXPECT_NE(std::string::npos, call.program.find("(deleted)")) << call.program;
    EXPECT_EQ("/", call.folder);
    // Cutting at "/RemoveDrive.exe" leaves the copy's private folder, which must be gone by then.
    const std::string copyFolder = call.program.substr(0, call.program.find("/RemoveDrive.exe"));
    EXPECT_FALSE(std::filesystem::exists(copyFolder)) << copyFolder;
  }
}

TEST_F(RemoveDrive, NamesTheVolumeInEveryForm) {
  // A folder inside the volume, a drive letter mapped by VIX_DRIVES, Windows text with backslashes
  // and "/L", and the bare mount point without "-l" must all reach /dev/sdz1.
  const std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>> forms = {
      {{folder_.at("media/STICK/Morvane"), "-l"}, {}},
      {{"E:", "-l"}, {{"VIX_DRIVES", "E:=" + folder_.at("media/STICK")}}},
      {{"E:\\Morvane\\", "/L"}, {{"VIX_DRIVES", "E:=" + folder_.at("media/STICK")}}},
      {{folder_.at("media/STICK")}, {}},
  };
  for (const auto& [argv, environment] : forms) {
    std::filesystem::remove(folder_.at("udisks.log"));
    const ProcessResult result = run(argv, environment);
    EXPECT_EQ(0, result.status) << argv[0] << ": " << result.err;
    EXPECT_EQ((std::vector<std::string>{"unmount -b /dev/sdz1", "power-off -b /dev/sdz1"}), arguments())
        << argv[0];
  }
}

TEST_F(RemoveDrive, WaitsWhileTheVolumeIsBusy) {
  ProcessResult result = run({folder_.at("media/STICK"), "-l"}, {{"VIX_UDISKS_BUSY", "2"}});
  EXPECT_EQ(0, result.status) << result.err;
  EXPECT_EQ((std::vector<std::string>{"unmount -b /dev/sdz1", "unmount -b /dev/sdz1", "unmount -b /dev/sdz1",
                                      "power-off -b /dev/sdz1"}),
            arguments());

  // Without "-l" one attempt only.
  std::filesystem::remove(folder_.at("udisks.log"));
  // Without "-l" a single busy answer ends the run with status 1 and no power-off.
  result = run({folder_.at("media/STICK")}, {{"VIX_UDISKS_BUSY", "1"}});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ((std::vector<std::string>{"unmount -b /dev/sdz1"}), arguments());
  EXPECT_NE(std::string::npos, result.err.find("RemoveDrive: cannot unmount")) << result.err;
}

TEST_F(RemoveDrive, GivesUpAfterTenSecondsBusy) {
  const auto start = std::chrono::steady_clock::now();
  // A count of 1000 never runs out, so only the tool's own time limit ends the retries.
  const ProcessResult result = run({folder_.at("media/STICK"), "-l"}, {{"VIX_UDISKS_BUSY", "1000"}});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(1, result.status);
  EXPECT_NE(std::string::npos, result.err.find("cannot unmount " + folder_.at("media/STICK"))) << result.err;
  const std::vector<std::string> made = arguments();
  // The lower bounds on the attempts and on the time allow for a slow machine.
  EXPECT_GE(made.size(), 10u);
  for (const std::string& call : made) EXPECT_EQ("unmount -b /dev/sdz1", call);
  EXPECT_GE(took, std::chrono::seconds(9));
}

TEST_F(RemoveDrive, FailuresAndRefusals) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::map<std::string, std::string> environment;
    bool withUdisks;
    int status;
    const char* message;
    size_t calls;
  };
  // Status 1 marks a failure of udisksctl or its absence, and status 2 a refused command line or
  // volume. calls is the number of log lines, so 0 means nothing was asked of udisksctl.
  const std::vector<Case> cases = {
      {"power-off fails",
       {folder_.at("media/STICK"), "-l"},
       {{"VIX_UDISKS_POWER_FAIL", "1"}},
       true,
       1,
       "cannot be powered off",
       2},
      {"no udisksctl", {folder_.at("media/STICK"), "-l"}, {}, false, 1, "udisksctl was not found", 0},
      {"the system volume", {folder_.path(), "-l"}, {}, true, 2, "the system volume is not ejected", 0},
      {"no block device", {"/run", "-l"}, {}, true, 2, "is no block device", 0},
      {"no block device, written as a folder", {"/run/", "-l"}, {}, true, 2, "is no block device", 0},
      {"no such folder", {folder_.at("nothing"), "-l"}, {}, true, 2, "no such folder", 0},
      {"no drive", {"-l"}, {}, true, 2, "usage: RemoveDrive.exe DRIVE [-l]", 0},
      {"unknown option", {folder_.at("media/STICK"), "-x"}, {}, true, 2, "unknown option /x", 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder_.at("udisks.log"));
    // With withUdisks false, PATH holds only the empty no-programs folder.
    const ProcessResult result = run(c.argv, c.environment, c.withUdisks);
    EXPECT_EQ(c.status, result.status) << c.what << ": " << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.message)) << c.what << ": " << result.err;
    EXPECT_EQ(c.calls, calls().size()) << c.what;
  }
}

}  // namespace
