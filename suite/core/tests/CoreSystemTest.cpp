/*
 * Tests CoreSystem and CoreFiles on Linux. Folder paths come back in Windows form with a closing
 * backslash, taken from TEMP, HOME and the XDG user dirs file. The computer name is the short host
 * name. openUrl passes one address to the xdg-open found on PATH, and the file tools handle
 * case-insensitive Windows-style paths. The environment and the working folder are changed only
 * for the length of a test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/winpath/WinPath.h"
#include "suite/core/Core.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreSystem.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::readFile;
using vix::testing::ScratchFolder;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvSetting {
 public:
  // The old value is saved before it is overwritten, so the destructor can restore it.
  EnvSetting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    // A separate flag is needed because an existing but empty variable must be set back, not
    // removed.
    had_ = getenv(name) != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~EnvSetting() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Polls up to 500 times, 10 ms apart (about 5 s), until the file ends in a newline, meaning the
// child finished its line. After that it returns whatever is there.
std::string waitForFile(const std::string& path) {
  for (int round = 0; round < 500; ++round) {
    std::string text = readFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return readFile(path);
}

}  // namespace

TEST(CoreSystem, FoldersEndInABackslash) {
  ScratchFolder scratch("core-folders");
  EnvSetting temp("TEMP", scratch.at("tmp"));
  fs::create_directories(scratch.at("tmp"));
  // TEMP is taken as the temp folder, converted to a Windows path, with "\" added.
  EXPECT_EQ(core().folders().temp(), winpath::toWindows(scratch.at("tmp")) + u"\\");

  EnvSetting home("HOME", scratch.at("home"));
  EnvSetting config("XDG_CONFIG_HOME", scratch.at("config"));
  fs::create_directories(scratch.at("config"));
  // Without an entry for pictures: ~/Pictures, made on the way.
  EXPECT_EQ(core().folders().pictures(), winpath::toWindows(scratch.at("home/Pictures")) + u"\\");
  EXPECT_TRUE(fs::is_directory(scratch.at("home/Pictures")));
  // $HOME in the entry is expanded, so the picture folder becomes home/Bilder.
  std::ofstream(scratch.at("config/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(core().folders().pictures(), winpath::toWindows(scratch.at("home/Bilder")) + u"\\");
}

TEST(CoreSystem, ComputerNameIsTheHostNameUpToItsFirstPoint) {
  char host[256] = {};
  // One byte is kept back so the name always stays NUL-terminated.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string expected(host);
  // With no dot, find gives npos and substr keeps the whole name.
  expected = expected.substr(0, expected.find('.'));
  EXPECT_EQ(toUtf8(core().machine().computer()), expected);
}

TEST(CoreSystem, AddressesGoToXdgOpenFromThePathAsOneArgument) {
  ScratchFolder scratch("core-open");
  const std::string record = scratch.at("opened");
  fs::create_directories(scratch.at("bin"));
  // A recording stand-in on PATH, and a decoy in the current folder that must never run.
  for (const std::string& path : {scratch.at("bin/xdg-open"), scratch.at("xdg-open")}) {
    const bool decoy = path == scratch.at("xdg-open");
    // Each script appends its arguments joined by "|", so several arguments would show as separate
    // fields.
    std::ofstream(path) << "#!/usr/bin/python3\nimport sys\nopen('" << (decoy ? record + ".decoy" : record)
                        << "', 'a').write('|'.join(sys.argv[1:]) + '\\n')\n";
    chmod(path.c_str(), 0755);
  }
  const fs::path before = fs::current_path();
  // The working folder holds the decoy, so a lookup that also searched the current folder would
  // run it.
  fs::current_path(scratch.path());
  EnvSetting path("PATH", scratch.at("bin") + ":/usr/bin:/bin");

  CoreSystem& s = core().machine();
  // The space, "&" and "$(id)" arrive unchanged as a single argument, which shows no shell took
  // part.
  EXPECT_TRUE(s.openUrl(u"http://127.0.0.1:8080/a b?x=1&y=$(id)"));
  EXPECT_EQ(waitForFile(record), "http://127.0.0.1:8080/a b?x=1&y=$(id)\n");
  // Empty, blank and dash-led text is refused, so it can never reach xdg-open as an option.
  for (const char16_t* refused : {u"", u"   ", u"--help", u" -x http://a"}) {
    EXPECT_FALSE(s.openUrl(refused)) << toUtf8(refused);
  }
  EXPECT_FALSE(fs::exists(record + ".decoy"));
  {
    EnvSetting noOpener("PATH", scratch.at("nowhere"));
    // With no xdg-open on PATH, openUrl returns false.
    EXPECT_FALSE(s.openUrl(u"http://127.0.0.1/"));
  }
  fs::current_path(before);
  // Still one line: none of the refused calls started the opener.
  EXPECT_EQ(readFile(record), "http://127.0.0.1:8080/a b?x=1&y=$(id)\n");
}

TEST(CoreSystem, FilesForwardToTheFileTools) {
  ScratchFolder scratch("core-files");
  CoreFiles& f = core().files();
  const Text root = winpath::toWindows(scratch.path()) + u"\\";
  EXPECT_TRUE(f.makeDir(root + u"a\\b\\"));
  EXPECT_TRUE(f.isPath(root + u"a\\b"));
  // The 10 bytes include NUL, 0xFF, CR LF and 0x80, and must pass through write and readBinary
  // unchanged.
  const Text bytes = fromAnsi(std::string("\x00\xFF\r\n\x80 JFIF", 10));
  EXPECT_TRUE(f.write(root + u"a\\b\\one.jpg", bytes));
  // The name read back is upper case, so the lookup ignores case.
  EXPECT_EQ(f.readBinary(root + u"a\\b\\ONE.JPG"), bytes);
  EXPECT_TRUE(f.copy(root + u"a\\b\\one.jpg", root + u"a\\two.jpg"));
  EXPECT_EQ(readFile(scratch.at("a/two.jpg")), std::string("\x00\xFF\r\n\x80 JFIF", 10));
  EXPECT_FALSE(f.copy(root + u"missing.jpg", root + u"a\\two.jpg"));
  // A failed copy leaves the existing target at its 10 bytes.
  EXPECT_EQ(readFile(scratch.at("a/two.jpg")).size(), 10u);
  // dateTime is above 40000 for an existing file and 0 for a missing one.
  EXPECT_GT(f.dateTime(root + u"a\\two.jpg"), 40000);
  EXPECT_EQ(f.dateTime(root + u"missing.jpg"), 0);
  EXPECT_EQ(f.readBinary(root + u"missing.jpg"), u"");

  CoreTextList list = f.list(root + u"a\\*.jpg");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.item(1), root + u"a\\two.jpg");
  // With these flags, listing into the existing list gives two entries for a\*.
  f.list(root + u"a\\*", true, false, true, &list);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(f.list(root + u"nowhere\\*.jpg").count(), 0);

  EXPECT_TRUE(f.remove(root + u"a\\two.jpg"));
  EXPECT_FALSE(f.exists(root + u"a\\two.jpg"));
  EXPECT_TRUE(f.delTree(root + u"a"));
  EXPECT_FALSE(f.isPath(root + u"a"));
  // 2048 bytes are shown as "2 KB".
  EXPECT_EQ(f.sizeFormat(2048), u"2 KB");
}
