/*
 * Tests cls_APIFolder's folder answers: TEMP's closing backslash, registry values taking
 * precedence over platform folders, empty answers when no platform folder can be named, and
 * WINROOT and SYSTEM taken from VIX_WINROOT and VIX_DRIVES. The fixture points HOME,
 * XDG_CONFIG_HOME and XDG_DATA_HOME into the scratch folder. It also writes a user-dirs.dirs whose
 * desktop is $HOME/Schreibtisch, so DESKTOP comes from that file and not from $HOME/Desktop.
 */
#include "winui/services/cls_APIFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "corelib/cls_Registry.h"
#include "winui/services/tests/SystemFixture.h"

using namespace vix;

namespace {

// The registry key prefix; each case appends its value name.
constexpr char16_t kShell[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

class APIFolder : public vix::testing::SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    setenv("HOME", folder("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder("config").c_str(), 1);
    setenv("XDG_DATA_HOME", folder("data").c_str(), 1);
    // Only the desktop folder is made below; the download entry names a folder that never exists.
    std::ofstream(at("config/user-dirs.dirs")) << "# written by xdg-user-dirs-update\n"
                                               << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                               << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    folder("home/Schreibtisch");
  }
};

}  // namespace

TEST_F(APIFolder, TempEndsInABackslash) {
  const char* old = getenv("TEMP");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("TEMP", "C:\\Tmp", 1);
  // A missing backslash is added, and one already there is not doubled.
  EXPECT_EQ(API().FOLDER().TEMP(), u"C:\\Tmp\\");
  setenv("TEMP", "C:\\Tmp\\", 1);
  EXPECT_EQ(API().FOLDER().TEMP(), u"C:\\Tmp\\");
  if (old) {
    setenv("TEMP", saved.c_str(), 1);
  } else {
    unsetenv("TEMP");
  }
}

TEST_F(APIFolder, RegistryValuesWinAndPlatformFoldersStandIn) {
  cls_APIFolder& f = API().FOLDER();
  struct Case {
    const char* name;
    // A pointer to the member lets one loop drive all five folder getters the same way.
    Text (cls_APIFolder::*member)();
    int32_t hive;
    Text path;
    // PROGRAMS has no platform folder, so without a registry value its answer is empty.
    Text platform;  // the answer without a registry value
  };
  const Case cases[] = {
      {"DESKTOP", &cls_APIFolder::DESKTOP, HKEY_CURRENT_USER, Text(kShell) + u"Desktop",
       win(at("home/Schreibtisch"))},
      {"APPDATA", &cls_APIFolder::APPDATA, HKEY_CURRENT_USER, Text(kShell) + u"AppData", win(at("config"))},
      {"LOCALAPPDATA", &cls_APIFolder::LOCALAPPDATA, HKEY_CURRENT_USER, Text(kShell) + u"Local AppData",
       win(at("data"))},
      {"COMMONAPPDATA", &cls_APIFolder::COMMONAPPDATA, HKEY_LOCAL_MACHINE, Text(kShell) + u"Common AppData",
       win(at("data/vix/common"))},
      {"PROGRAMS", &cls_APIFolder::PROGRAMS, HKEY_LOCAL_MACHINE,
       u"Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesPath", Text()},
  };
  for (const Case& c : cases) {
    // Before anything is stored, each getter gives the platform answer; COMMONAPPDATA makes
    // data/vix/common on the way, which is checked after the loop.
    EXPECT_EQ((f.*c.member)(), c.platform) << c.name << " without a value";
    ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(c.hive, c.path, u"C:\\Stored\\Folder")) << c.name;
    // A stored Windows path comes back with a closing backslash added.
    EXPECT_EQ((f.*c.member)(), u"C:\\Stored\\Folder\\") << c.name;
    ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(c.hive, c.path, u"%USERPROFILE%\\Here\\"));
    // Environment references in the stored text are not expanded.
    EXPECT_EQ((f.*c.member)(), u"%USERPROFILE%\\Here\\") << c.name << ": used as stored";
    // A native path, as an administrator types it here, with and without its slash, and one
    // of a folder not made yet.
    for (const std::string& native : {folder("stored") + "/", folder("stored"), at("later/x/")}) {
      ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(c.hive, c.path, fromUtf8(native)));
      // The expected value is built from the path without its slash, so "stored/" and "stored"
      // give one answer. "later/x/" shows that a folder not made yet is still converted.
      EXPECT_EQ((f.*c.member)(), win(native.back() == '/' ? native.substr(0, native.size() - 1) : native))
          << c.name << ": " << native;
    }
  }
  // The common folder was made for this user alone.
  struct stat st {};
  ASSERT_EQ(stat(at("data/vix/common").c_str(), &st), 0);
  // Only owner permission bits are compared, so the group and others have no access.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(APIFolder, WithoutAPlatformFolderTheAnswerIsEmpty) {
  cls_APIFolder& f = API().FOLDER();
  // Without user-dirs.dirs the desktop falls back to $HOME/Desktop.
  std::filesystem::remove(at("config/user-dirs.dirs"));
  // The desktop is named also before it exists, as on a fresh account: a shortcut makes it.
  EXPECT_EQ(f.DESKTOP(), win(at("home/Desktop"))) << "no $HOME/Desktop yet";
  EXPECT_FALSE(std::filesystem::exists(at("home/Desktop")));
  folder("home/Desktop");
  EXPECT_EQ(f.DESKTOP(), win(at("home/Desktop")));
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  // With HOME and both XDG variables unset, none of these folders can be named, so each answer is
  // empty.
  EXPECT_EQ(f.DESKTOP(), u"");
  EXPECT_EQ(f.APPDATA(), u"");
  EXPECT_EQ(f.LOCALAPPDATA(), u"");
  EXPECT_EQ(f.COMMONAPPDATA(), u"") << "not \"\\\"";
  // A relative XDG_DATA_HOME is not used, so COMMONAPPDATA stays empty rather than becoming a
  // relative folder.
  setenv("XDG_DATA_HOME", "relative/data", 1);  // ignored, as the XDG rules say
  EXPECT_EQ(f.COMMONAPPDATA(), u"");
}

TEST_F(APIFolder, WindowsAndSystemFolders) {
  cls_APIFolder& f = API().FOLDER();
  unsetenv("VIX_WINROOT");
  // With no VIX_WINROOT, the default native folder is given in its Z: form.
  EXPECT_EQ(f.WINROOT(), u"Z:\\var\\lib\\vix\\windows\\");
  setenv("VIX_WINROOT", "C:\\Windows", 1);
  EXPECT_EQ(f.WINROOT(), u"C:\\Windows\\");
  // C: is not mapped to any native folder, so no SysWOW64 can be looked for and System32 is
  // answered.
  EXPECT_EQ(f.SYSTEM(), u"C:\\Windows\\System32\\") << "an unmapped drive holds no SysWOW64";

  const std::string windows = folder("Windows");
  setenv("VIX_WINROOT", windows.c_str(), 1);
  EXPECT_EQ(f.WINROOT(), win(windows));
  EXPECT_EQ(f.SYSTEM(), win(windows) + u"System32\\");
  // The folder is made in lower case; SYSTEM still finds it and answers in SysWOW64 spelling.
  folder("Windows/syswow64");  // found without regard to case
  EXPECT_EQ(f.SYSTEM(), win(windows) + u"SysWOW64\\");

  // With C: mapped to the windows folder, its native path with a slash maps back to the drive root
  // "C:\", and SYSTEM finds syswow64 there.
  setenv("VIX_DRIVES", ("C:=" + windows).c_str(), 1);
  setenv("VIX_WINROOT", (windows + "/").c_str(), 1);
  EXPECT_EQ(f.WINROOT(), u"C:\\");
  EXPECT_EQ(f.SYSTEM(), u"C:\\SysWOW64\\");
}
