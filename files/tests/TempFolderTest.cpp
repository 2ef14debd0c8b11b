/*
 * Tests temporaryFolder(), which returns a Windows-form folder that always ends in a backslash.
 * TEMP is used before TMPDIR, and native paths are mapped to drive Z:. With neither variable set,
 * it makes a folder owned by the user with mode 0700 below XDG_RUNTIME_DIR, named with the
 * effective user id. It reuses that folder, tightens loose permissions, and picks a suffixed name
 * when a link sits at the usual name. The fixture saves the four variables in SetUp and restores
 * them in TearDown, so one case cannot leak into the next.
 */
#include "files/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/winpath/WinPath.h"
#include "testing/TestFiles.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

// Sets the environment of one test and puts the old values back afterwards.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    // saved_ was filled in kNames order by SetUp, so index i restores the same variable and unsets
    // any that were unset before.
    for (size_t i = 0; i < std::size(kNames); ++i) set(kNames[i], saved_[i]);
  }
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Only the private folder is left: it is made below the scratch folder.
  void noSetting() {
    set("TEMP", std::nullopt);
    set("TMPDIR", "");
    set("XDG_RUNTIME_DIR", scratch_);
  }
  // This is the name the private folder gets when nothing is in the way.
  std::string stableName() const { return scratch_ + "/vix-temp-" + std::to_string(geteuid()); }

  static constexpr const char* kNames[] = {"TEMP", "TMPDIR", "XDG_RUNTIME_DIR", "VIX_DRIVES"};
  std::vector<std::optional<std::string>> saved_;
  vix::testing::ScratchFolder folder_{"tempfolder"};
  // This must be declared after folder_, because members are built in declaration order and
  // folder_ must exist before path() is called.
  const std::string scratch_ = folder_.path();
};

void expectPrivate(const std::string& folder) {
  struct stat st;
  // lstat does not follow links, so a link planted at the name fails the S_ISDIR check. ASSERT
  // only leaves this helper.
  ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

}  // namespace

TEST_F(TempFolder, TheSettingWithABackslash) {
  set("VIX_DRIVES", std::nullopt);
  struct Case {
    std::optional<std::string> temp, tmpdir;
    Text expected;
  };
  // An empty TEMP falls through to TMPDIR, a set TEMP wins over TMPDIR, and only one trailing
  // backslash is added.
  const Case cases[] = {
      {"C:\\Tmp", std::nullopt, u"C:\\Tmp\\"},        {"C:\\Tmp\\", std::nullopt, u"C:\\Tmp\\"},
      {"/var/tmp", "/other", u"Z:\\var\\tmp\\"},  // a native value is converted
      {"/var/tmp/", std::nullopt, u"Z:\\var\\tmp\\"}, {"D:\\Temp Ordner", std::nullopt, u"D:\\Temp Ordner\\"},
      {std::nullopt, "/srv/tmp", u"Z:\\srv\\tmp\\"},  {"", "/srv/tmp", u"Z:\\srv\\tmp\\"},
  };
  for (const Case& c : cases) {
    set("TEMP", c.temp);
    set("TMPDIR", c.tmpdir);
    EXPECT_EQ(temporaryFolder(), c.expected) << c.temp.value_or("(unset)");
  }
}

TEST_F(TempFolder, WithoutASettingAPrivateFolderNeverTheRoot) {
  noSetting();
  const Text folder = temporaryFolder();
  EXPECT_NE(folder, u"\\");
  EXPECT_EQ(folder, winpath::toWindows(stableName()) + u"\\");
  expectPrivate(stableName());
  // The second call reuses the folder instead of making a new one.
  EXPECT_EQ(temporaryFolder(), folder);  // the same folder the next time

  // A folder of this user that others may enter is narrowed to the user.
  ASSERT_EQ(chmod(stableName().c_str(), 0777), 0);
  EXPECT_EQ(temporaryFolder(), folder);
  expectPrivate(stableName());
}

TEST_F(TempFolder, AForeignOrPlantedNameIsNotUsed) {
  noSetting();
  fs::create_directory(scratch_ + "/elsewhere");
  // A link to another folder sits at the expected name and must not be followed.
  fs::create_directory_symlink(scratch_ + "/elsewhere", stableName());
  const Text folder = temporaryFolder();
  const std::string native = winpath::toNative(folder);
  EXPECT_NE(native, stableName() + "/");
  // rfind with start 0 tests for a prefix, so the chosen folder is the stable name plus a dash and
  // a suffix.
  EXPECT_EQ(native.rfind(stableName() + "-", 0), 0u) << native;
  // The trailing slash is dropped before lstat.
  expectPrivate(native.substr(0, native.size() - 1));
  // Nothing may be written through the planted link.
  EXPECT_TRUE(fs::is_empty(scratch_ + "/elsewhere"));
}
