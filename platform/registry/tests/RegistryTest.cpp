/*
 * Runs the registry emulation end to end and checks the status codes, stored bytes and enumeration
 * order it returns. Most tests open a Registry on a temporary store and reach keys through HKEY
 * handles returned by createKey or openKey. A second Registry on the same files then shows what
 * was committed. The ANSI test instead drives the process-wide instance through regXxxA calls.
 * Separate tests cover name folding, size negotiation in queryValue, deletion and hive-root rules,
 * a read-only machine store, where the user store lives, busy and damaged SQLite files, and the
 * byte-encoding helpers.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/os/User.h"
#include "platform/registry/Database.h"
#include "platform/registry/WinReg.h"
#include "testing/OtherUser.h"
#include "testing/TempStore.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::registry;
using vix::testing::TempStore;

namespace {

// Asks enumKey for index 0, 1, 2 and so on, stopping at the first result other than kSuccess. That
// means kNoMoreItems, kKeyDeleted or any failure ends the list, and the names come back in the
// registry's own enumeration order.
std::vector<Text> subKeys(Registry& reg, HKEY key) {
  std::vector<Text> names;
  Text name;
  for (uint32_t i = 0; reg.enumKey(key, i, &name) == kSuccess; ++i) names.push_back(name);
  return names;
}

// The same index walk as subKeys, over value names through enumValue.
std::vector<Text> valueNames(Registry& reg, HKEY key) {
  std::vector<Text> names;
  Text name;
  for (uint32_t i = 0; reg.enumValue(key, i, &name) == kSuccess; ++i) names.push_back(name);
  return names;
}

}  // namespace

TEST(Registry, CreateMakesEveryLevelAndOpenFindsItInAnyCase) {
  TempStore store;
  auto reg = store.open();
  HKEY key = 0;
  ASSERT_EQ(reg->createKey(kCurrentUser, u"Software\\Morvane\\Config", &key), kSuccess);
  EXPECT_EQ(reg->setValue(key, u"QuitNow", kRegSz, stringData(u"2026-12-15 06:00:00")), kSuccess);
  EXPECT_EQ(reg->closeKey(key), kSuccess);
  // After the first close the handle no longer exists, so a second close and any later use both
  // answer kInvalidHandle.
  EXPECT_EQ(reg->closeKey(key), kInvalidHandle);
  EXPECT_EQ(reg->setValue(key, u"x", kRegSz, "x"), kInvalidHandle);

  // Another registry on the same files: the write was committed.
  auto other = store.open();
  HKEY found = 0;
  // The path differs in case from the one created and ends in a backslash, and both are accepted.
  ASSERT_EQ(other->openKey(kCurrentUser, u"SOFTWARE\\morvane\\CONFIG\\", &found), kSuccess);
  std::string data;
  uint32_t type = 0;
  ASSERT_EQ(other->queryValue(found, u"quitnow", &type, &data), kSuccess);
  EXPECT_EQ(type, kRegSz);
  // stringData stores one byte per character plus a terminating NUL, so the 19-character text
  // becomes 20 bytes.
  EXPECT_EQ(data, std::string("2026-12-15 06:00:00\0", 20));
  EXPECT_EQ(other->queryValue(found, u"Missing", &type, &data), kFileNotFound);
  EXPECT_EQ(other->openKey(kCurrentUser, u"Software\\Nobody", &found), kFileNotFound);
  // kCurrentUser and kLocalMachine are separate hives, so the user-hive key is not visible from
  // the machine root.
  EXPECT_EQ(other->openKey(kLocalMachine, u"Software\\Morvane", &found), kFileNotFound);  // the other hive
  // Values of the root key.
  EXPECT_EQ(other->setValue(kCurrentUser, u"BasePath", kRegSz, stringData(u"Z:\\Vix")), kSuccess);
  // A predefined root handle takes values directly, with no openKey first.
  EXPECT_EQ(other->queryValue(kCurrentUser, u"BASEPATH", &type, &data), kSuccess);
}

TEST(Registry, NamesFoldWithOurCaseMappingAndKeepTheirCase) {
  TempStore store;
  auto reg = store.open();
  HKEY key = 0;
  ASSERT_EQ(reg->createKey(kCurrentUser, T("Ärger\\Straße"), &key), kSuccess);
  HKEY again = 0;
  // Folding upper-cases one character at a time, and ß has no single upper-case form, so it must
  // match itself. "STRASSE" is longer and names a different key.
  EXPECT_EQ(reg->openKey(kCurrentUser, T("ärger\\STRAßE"), &again), kSuccess);  // ß has no upper case
  EXPECT_EQ(reg->openKey(kCurrentUser, T("ärger\\STRASSE"), &again), kFileNotFound);
  // Only the first path level is a direct child of the root.
  EXPECT_EQ(subKeys(*reg, kCurrentUser), std::vector<Text>{T("Ärger")});

  EXPECT_EQ(reg->setValue(key, T("Größe"), kRegDword, dwordData(1)), kSuccess);
  // The second write lands on the same value, and the first spelling is kept as its name.
  EXPECT_EQ(reg->setValue(key, T("GRÖßE"), kRegDword, dwordData(2)), kSuccess);  // the same value
  EXPECT_EQ(valueNames(*reg, key), std::vector<Text>{T("Größe")});
  std::string data;
  EXPECT_EQ(reg->queryValue(key, T("größe"), nullptr, &data), kSuccess);
  EXPECT_EQ(data, dwordData(2));
  // The default value is the empty name.
  EXPECT_EQ(reg->setValue(key, u"", kRegSz, stringData(u"d")), kSuccess);
  // The default value has the empty name, and an empty folded key sorts before every other name.
  EXPECT_EQ(valueNames(*reg, key), (std::vector<Text>{u"", T("Größe")}));
}

// The folded form of a name is vix::upper() of it as UTF-16 big-endian bytes, for names of
// ASCII characters alone (cased on their own way) as for any other, a lone surrogate included.
TEST(Registry, FoldedNamesAreTheUpperCasedNameForEveryCharacter) {
  // Builds the expected folded key independently: upper() of the stored name, written as 16-bit
  // units with the high byte first.
  auto reference = [](TextView name) {
    std::string out;
    for (char16_t c : upper(storedName(name))) {
      out.push_back(static_cast<char>(c >> 8));
      out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
  };
  // Tries every 16-bit code unit, alone and between ASCII characters, so any separate ASCII path
  // must agree with upper() for every neighbour.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const Text one(1, static_cast<char16_t>(c));
    ASSERT_EQ(foldedKey(one), reference(one)) << c;
    ASSERT_EQ(foldedKey(u"key_" + one + u"z"), reference(u"key_" + one + u"z")) << c;
  }
  EXPECT_EQ(foldedKey(u""), "");
  // "aZ" becomes the units 0041 and 005A, which give the four bytes 00 41 00 5A.
  EXPECT_EQ(foldedKey(u"aZ"), std::string("\0A\0Z", 4));
  EXPECT_EQ(foldedKey(u"\xD83D\xDE00x"), std::string("\xD8\x3D\xDE\x00\x00X", 6));  // a pair stays
  // A lone high surrogate becomes the replacement character U+FFFD, and the following x is
  // upper-cased as usual.
  EXPECT_EQ(foldedKey(u"\xD83Dx"), std::string("\xFF\xFD\x00X", 4));                // a lone half does not
}

// Sub-keys and values are both enumerated by the bytes of their folded names. Upper-cased,
// "A"=0041 and "b"=0042 come before "_x"=005F, and ä upper-cases to 00C4, which sorts last.
TEST(Registry, EnumerationRunsInUpperCasedNameOrder) {
  TempStore store;
  auto reg = store.open();
  HKEY key = 0;
  ASSERT_EQ(reg->createKey(kCurrentUser, u"Order", &key), kSuccess);
  // In lower-cased order "_x" would come first; upper-cased it follows the letters.
  const std::vector<Text> given{T("ä"), u"_x", u"b", u"A"};
  for (const Text& n : given) {
    HKEY sub = 0;
    ASSERT_EQ(reg->createKey(key, n, &sub), kSuccess);
    reg->closeKey(sub);
    ASSERT_EQ(reg->setValue(key, n, kRegSz, stringData(n)), kSuccess);
  }
  const std::vector<Text> expected{u"A", u"b", u"_x", T("ä")};
  EXPECT_EQ(subKeys(*reg, key), expected);
  EXPECT_EQ(valueNames(*reg, key), expected);
  Text name;
  // An index equal to the number of entries (4 here) is past the end.
  EXPECT_EQ(reg->enumKey(key, 4, &name), kNoMoreItems);
  EXPECT_EQ(reg->enumValue(key, 4, &name), kNoMoreItems);
  std::vector<ValueEntry> values;
  ASSERT_EQ(reg->listValues(key, &values), kSuccess);
  ASSERT_EQ(values.size(), 4u);
  // listValues gives the values in the same folded order, so the ä entry is last.
  EXPECT_EQ(values[3].data, stringData(T("ä")));
}

TEST(Registry, QueryAnswersSizeWithTheNulAndMoreDataWhenTheBufferIsSmall) {
  TempStore store;
  auto reg = store.open();
  ASSERT_EQ(reg->setValue(kCurrentUser, u"S", kRegSz, stringData(u"abc")), kSuccess);
  ASSERT_EQ(reg->setValue(kCurrentUser, u"Empty", kRegBinary, ""), kSuccess);
  struct Case {
    uint32_t bufferSize;
    int32_t result;
    uint32_t sizeAfter;
  };
  for (const Case c :
       {Case{100, kSuccess, 4}, Case{4, kSuccess, 4}, Case{3, kMoreData, 4}, Case{0, kMoreData, 4}}) {
    uint8_t buffer[100];
    // Spaces show whether a refused call wrote any part of the data.
    std::memset(buffer, ' ', sizeof buffer);
    uint32_t type = 99, size = c.bufferSize;
    EXPECT_EQ(reg->queryValue(kCurrentUser, u"S", &type, buffer, &size), c.result) << c.bufferSize;
    EXPECT_EQ(size, c.sizeAfter);
    // The type is reported even when the data does not fit.
    EXPECT_EQ(type, kRegSz);
    if (c.result == kSuccess)
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), std::string("abc\0", 4));
    else
      EXPECT_EQ(buffer[0], ' ');
  }
  uint32_t size = 0;
  // With no buffer, only the needed size is returned, and the call counts as success.
  EXPECT_EQ(reg->queryValue(kCurrentUser, u"S", nullptr, nullptr, &size), kSuccess);  // size only
  EXPECT_EQ(size, 4u);
  uint8_t b[4];
  size = 4;
  // An empty binary value succeeds and reports a size of 0.
  EXPECT_EQ(reg->queryValue(kCurrentUser, u"Empty", nullptr, b, &size), kSuccess);
  EXPECT_EQ(size, 0u);
}

TEST(Registry, PathsAndNamesAreChecked) {
  TempStore store;
  auto reg = store.open();
  HKEY key = 0;
  // A single key name may be 255 characters; 256 is refused.
  EXPECT_EQ(reg->createKey(kCurrentUser, Text(255, u'k'), &key), kSuccess);
  EXPECT_EQ(reg->createKey(kCurrentUser, Text(256, u'k'), &key), kInvalidParameter);
  // An empty component (two backslashes in a row) or a leading backslash is a bad path for both
  // create and open.
  EXPECT_EQ(reg->createKey(kCurrentUser, u"a\\\\b", &key), kBadPathname);
  EXPECT_EQ(reg->createKey(kCurrentUser, u"\\a", &key), kBadPathname);
  EXPECT_EQ(reg->openKey(kCurrentUser, u"a\\\\b", &key), kBadPathname);
  // A handle value that was never issued is refused before any path work.
  EXPECT_EQ(reg->createKey(0x1234, u"a", &key), kInvalidHandle);
  EXPECT_EQ(reg->setValue(kCurrentUser, Text(kMaxValueNameLength + 1, u'v'), kRegSz, "x"), kInvalidParameter);
  // Nothing of the refused paths was made.
  EXPECT_EQ(subKeys(*reg, kCurrentUser), std::vector<Text>{Text(255, u'k')});
}

TEST(Registry, DeletionRules) {
  TempStore store;
  auto reg = store.open();
  HKEY key = 0, sub = 0;
  ASSERT_EQ(reg->createKey(kCurrentUser, u"Software\\Morvane\\Tools\\Starter", &sub), kSuccess);
  ASSERT_EQ(reg->setValue(sub, u"LastStart", kRegSz, stringData(u"x")), kSuccess);
  ASSERT_EQ(reg->openKey(kCurrentUser, u"Software\\Morvane", &key), kSuccess);

  // deleteKey removes only a key with no sub-keys; a key that has them is refused with
  // kAccessDenied.
  EXPECT_EQ(reg->deleteKey(kCurrentUser, u"Software\\Morvane"), kAccessDenied);  // has sub-keys
  EXPECT_EQ(reg->deleteKey(kCurrentUser, u"Software\\Nobody"), kFileNotFound);
  // An empty sub-path on a root handle names the hive root itself, which cannot be deleted.
  EXPECT_EQ(reg->deleteKey(kCurrentUser, u""), kAccessDenied);
  EXPECT_EQ(reg->deleteTree(kCurrentUser, u""), kAccessDenied);
  EXPECT_EQ(reg->deleteValue(sub, u"Nothing"), kFileNotFound);
  EXPECT_EQ(reg->deleteValue(sub, u"laststart"), kSuccess);
  // An empty sub-path deletes the key the handle refers to.
  EXPECT_EQ(reg->deleteKey(sub, u""), kSuccess);  // the key itself, now empty
  // The handle stays valid to close but now answers kKeyDeleted.
  EXPECT_EQ(reg->setValue(sub, u"x", kRegSz, "x"), kKeyDeleted);
  EXPECT_EQ(reg->closeKey(sub), kSuccess);

  ASSERT_EQ(reg->createKey(key, u"A\\B\\C", &sub), kSuccess);
  ASSERT_EQ(reg->setValue(sub, u"v", kRegDword, dwordData(7)), kSuccess);
  // deleteTree matches the path in any case and removes every level below it. Handles into that
  // subtree, here key and sub, become deleted handles.
  EXPECT_EQ(reg->deleteTree(kCurrentUser, u"software\\morvane"), kSuccess);
  uint32_t type = 0;
  std::string data;
  EXPECT_EQ(reg->queryValue(sub, u"v", &type, &data), kKeyDeleted);
  Text name;
  EXPECT_EQ(reg->enumKey(key, 0, &name), kKeyDeleted);
  EXPECT_EQ(reg->openKey(kCurrentUser, u"Software\\Morvane\\A", &sub), kFileNotFound);
  EXPECT_EQ(subKeys(*reg, kCurrentUser), std::vector<Text>{u"Software"});
  // A key made again under the same name is a new key: the old handle stays deleted.
  HKEY fresh = 0;
  ASSERT_EQ(reg->createKey(kCurrentUser, u"Software\\Morvane", &fresh), kSuccess);
  // The re-created key is a new key, so the old handle still answers kKeyDeleted.
  EXPECT_EQ(reg->enumKey(key, 0, &name), kKeyDeleted);
}

TEST(Registry, ClassesRootIsMachineSoftwareClassesAndNoHiveRootCanBeDeleted) {
  TempStore store;
  auto reg = store.open();
  HKEY key = 0;
  // On a fresh store nothing exists under the classes root, and enumerating it is empty rather
  // than an error.
  EXPECT_EQ(reg->openKey(kClassesRoot, u".txt", &key), kFileNotFound);
  Text name;
  EXPECT_EQ(reg->enumKey(kClassesRoot, 0, &name), kNoMoreItems);
  // Creating under kClassesRoot writes the machine key Software\Classes, as the open through
  // kLocalMachine below shows.
  ASSERT_EQ(reg->createKey(kClassesRoot, u".txt", &key), kSuccess);
  ASSERT_EQ(reg->setValue(key, u"", kRegSz, stringData(u"txtfile")), kSuccess);
  HKEY viaMachine = 0;
  ASSERT_EQ(reg->openKey(kLocalMachine, u"SOFTWARE\\CLASSES\\.TXT", &viaMachine), kSuccess);
  std::string data;
  EXPECT_EQ(reg->queryValue(viaMachine, u"", nullptr, &data), kSuccess);
  EXPECT_EQ(data, stringData(u"txtfile"));

  // The classes root and each machine key on the path to it are refused for deletion.
  EXPECT_EQ(reg->deleteKey(kClassesRoot, u""), kAccessDenied);
  EXPECT_EQ(reg->deleteTree(kClassesRoot, u""), kAccessDenied);
  EXPECT_EQ(reg->deleteTree(kLocalMachine, u"Software\\Classes"), kAccessDenied);
  EXPECT_EQ(reg->deleteTree(kLocalMachine, u"Software"), kAccessDenied);
  EXPECT_EQ(reg->deleteTree(kLocalMachine, u""), kAccessDenied);
  EXPECT_EQ(reg->deleteTree(kClassesRoot, u".txt"), kSuccess);
  // Deleting .txt leaves the classes root itself still openable.
  EXPECT_EQ(reg->openKey(kClassesRoot, u"", &key), kSuccess);
}

TEST(Registry, ReadOnlyOrMissingMachineStoreRefusesWritesWithoutFallback) {
  TempStore store;
  {
    auto reg = store.open();
    HKEY key = 0;
    ASSERT_EQ(reg->createKey(kLocalMachine, u"Software\\Morvane", &key), kSuccess);
    ASSERT_EQ(reg->setValue(key, u"Path", kRegSz, stringData(u"Z:\\Vix")), kSuccess);
  }
  // Shared checks for every read-only setup. Reads work and writes are refused, but createKey of a
  // key that already exists succeeds because it needs no write.
  auto expectReadOnly = [](Registry& reg) {
    HKEY key = 0;
    ASSERT_EQ(reg.openKey(kLocalMachine, u"Software\\Morvane", &key), kSuccess);
    std::string data;
    EXPECT_EQ(reg.queryValue(key, u"Path", nullptr, &data), kSuccess);
    EXPECT_EQ(reg.setValue(key, u"Path", kRegSz, "x"), kAccessDenied);
    EXPECT_EQ(reg.deleteValue(key, u"Path"), kAccessDenied);
    EXPECT_EQ(reg.createKey(kLocalMachine, u"Software\\Morvane\\New", &key), kAccessDenied);
    EXPECT_EQ(reg.createKey(kLocalMachine, u"Software\\Morvane", &key), kSuccess);  // exists: no write needed
    EXPECT_EQ(reg.deleteTree(kLocalMachine, u"Software\\Morvane"), kAccessDenied);
    // The classes root maps into the machine hive, so it is read-only too.
    EXPECT_EQ(reg.createKey(kClassesRoot, u".txt", &key), kAccessDenied);
    // The user hive is not touched by it.
    EXPECT_EQ(reg.createKey(kCurrentUser, u"Software\\Morvane", &key), kSuccess);
  };
  {
    StoreOptions o = store.options();
    o.machineReadOnly = true;  // the setting
    Registry reg(o);
    expectReadOnly(reg);
  }
  {
    // No write permission bit on the file: read-only even for root.
    ASSERT_EQ(::chmod(store.path("machine.db").c_str(), 0444), 0);
    auto reg = store.open();
    expectReadOnly(*reg);
    // Gives the owner write permission back to machine.db.
    ASSERT_EQ(::chmod(store.path("machine.db").c_str(), 0644), 0);
  }
  {
    // A missing store in a folder nobody may write: an empty hive, and no file appears.
    TempStore empty;
    const std::string folder = empty.path("machine");
    // Mode 0555 lets no one create files in the folder, so the machine store cannot be made there.
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    StoreOptions o = empty.options();
    o.machineFile = folder + "/machine.db";
    Registry reg(o);
    HKEY key = 0;
    EXPECT_EQ(reg.openKey(kLocalMachine, u"Software", &key), kFileNotFound);
    EXPECT_EQ(reg.createKey(kLocalMachine, u"Software", &key), kAccessDenied);
    EXPECT_EQ(reg.setValue(kLocalMachine, u"v", kRegSz, "x"), kAccessDenied);
    Text name;
    EXPECT_EQ(reg.enumKey(kLocalMachine, 0, &name), kNoMoreItems);
    struct stat st {};
    // stat fails, so neither the reads nor the refused writes created the file.
    EXPECT_NE(::stat(o.machineFile.c_str(), &st), 0);
    EXPECT_EQ(reg.createKey(kCurrentUser, u"Software", &key), kSuccess);
  }
  {
    // A read-only view of a store not made yet sees it as soon as a writer has made it.
    TempStore later;
    StoreOptions o = later.options();
    o.machineReadOnly = true;
    // The viewer is opened before the machine file exists.
    Registry viewer(o);
    HKEY key = 0;
    EXPECT_EQ(viewer.openKey(kLocalMachine, u"Software", &key), kFileNotFound);
    Registry writer(later.options());
    ASSERT_EQ(writer.createKey(kLocalMachine, u"Software", &key), kSuccess);
    // The viewer opens the key the writer made after the viewer was created, so the earlier
    // absence was not kept.
    EXPECT_EQ(viewer.openKey(kLocalMachine, u"Software", &key), kSuccess);
  }
}

// Cron jobs, system units and "env -i" start without HOME: the user store then lives in the
// home the password database gives, never below /tmp or the current folder.
TEST(Registry, TheUserStoreLivesInTheUsersOwnHomeNeverInASharedFolder) {
  vix::testing::EnvironmentScope environment;
  // With VIX_REGISTRY_DIR unset, only XDG_CONFIG_HOME, HOME and the password database choose the
  // folder.
  environment.unset("VIX_REGISTRY_DIR");
  const std::string own = os::passwordHome();
  ASSERT_FALSE(own.empty()) << "this account has no home in the password database";
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    std::string file;
  };
  // An absolute XDG_CONFIG_HOME wins. A relative one is ignored in favour of an absolute HOME. An
  // unset, empty or relative HOME falls back to the home in the password database.
  const Case cases[] = {
      {"/x/config", "/h", "/x/config/vix/registry/user.db"},
      {nullptr, "/h", "/h/.config/vix/registry/user.db"},
      {"relative/config", "/h", "/h/.config/vix/registry/user.db"},
      {nullptr, nullptr, own + "/.config/vix/registry/user.db"},
      {nullptr, "", own + "/.config/vix/registry/user.db"},
      {nullptr, "relative/home", own + "/.config/vix/registry/user.db"},
      {"", "home", own + "/.config/vix/registry/user.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    c.xdg ? environment.set("XDG_CONFIG_HOME", c.xdg) : environment.unset("XDG_CONFIG_HOME");
    c.home ? environment.set("HOME", c.home) : environment.unset("HOME");
    const StoreOptions options = StoreOptions::fromEnvironment();
    EXPECT_EQ(options.userFile, c.file);
    // An empty userRefusal means a user store path was found.
    EXPECT_EQ(options.userRefusal, "");
  }
}

// An account without a home anywhere gets no user store at all: every user-hive call is
// refused, said once on standard error, and nothing is made.
TEST(Registry, WithoutAnyHomeTheUserHiveIsRefusedWithTheReason) {
  // Acting as another account needs root, so the test is skipped otherwise.
  if (!vix::testing::canSwitchUsers()) GTEST_SKIP() << "needs root to act as an account without a home";
  vix::testing::EnvironmentScope environment;
  environment.unset("VIX_REGISTRY_DIR");
  environment.unset("XDG_CONFIG_HOME");
  environment.unset("HOME");
  // The lambda runs as kUserB and its returned string is checked afterwards. seen is empty if that
  // run did not happen.
  const auto seen = vix::testing::runAsUser(vix::testing::kUserB, [] {
    StoreOptions options = StoreOptions::fromEnvironment();
    // The machine hive points at a temporary store, so only the user hive lacks a place.
    TempStore machine;  // the machine hive still works
    options.machineFile = machine.options().machineFile;
    Registry reg(options);
    HKEY key = 0;
    // The user file is expected to be empty, with the refusal reason beside it.
    std::string result = options.userFile + "|" + options.userRefusal + "|";
    ::testing::internal::CaptureStderr();
    result += std::to_string(reg.createKey(kCurrentUser, u"Software", &key)) + " ";
    result += std::to_string(reg.setValue(kCurrentUser, u"v", kRegSz, "x")) + " ";
    Text name;
    result += std::to_string(reg.enumKey(kCurrentUser, 0, &name)) + " ";
    result += std::to_string(reg.createKey(kLocalMachine, u"Software", &key)) + "|";
    // Three user-hive calls are refused, yet the captured standard error holds the reason only
    // once. denial(kCurrentUser) gives the same text without the newline.
    result += ::testing::internal::GetCapturedStderr() + "|" + reg.denial(kCurrentUser);
    return result;
  });
  ASSERT_TRUE(seen);
  const std::string why =
      "No folder for the user's registry store: neither XDG_CONFIG_HOME nor HOME is an absolute path, and "
      "the "
      "password database gives no home folder for uid 60402";
  // The machine-hive createKey yields 0 while each user-hive call yields kAccessDenied.
  EXPECT_EQ(*seen, "|" + why + "|" + std::to_string(kAccessDenied) + " " + std::to_string(kAccessDenied) +
                       " " + std::to_string(kAccessDenied) + " 0|" + why + "\n|" + why);
}

TEST(Registry, BusyStoreIsAnOrdinaryFailureWithinTheTimeout) {
  TempStore store;
  StoreOptions o = store.options();
  // A short busy timeout keeps the blocked calls brief.
  o.busyTimeoutMs = 100;
  Registry reg(o);
  HKEY key = 0;
  ASSERT_EQ(reg.createKey(kCurrentUser, u"Software", &key), kSuccess);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store.path("user.db").c_str(), &other), SQLITE_OK);
  // An exclusive transaction on a separate connection blocks both reading and writing the user
  // store.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(reg.setValue(key, u"v", kRegSz, "x"), kBusy);
  std::string data;
  EXPECT_EQ(reg.queryValue(key, u"v", nullptr, &data), kBusy);
  // The ten-second bound shows the calls return with kBusy instead of waiting on the lock.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Once the lock is rolled back, the same handle writes again.
  EXPECT_EQ(reg.setValue(key, u"v", kRegSz, "x"), kSuccess);
}

TEST(Registry, DamagedStoreFileAnswersBadDb) {
  TempStore store;
  {
    std::ofstream f(store.path("user.db"), std::ios::binary);
    // 4096 bytes of 'x' are not a SQLite database.
    f << std::string(4096, 'x');
  }
  auto reg = store.open();
  HKEY key = 0;
  EXPECT_EQ(reg->createKey(kCurrentUser, u"Software", &key), kBadDb);
  // The damage is confined to the user file; the machine hive still works.
  EXPECT_EQ(reg->createKey(kLocalMachine, u"Software", &key), kSuccess);  // the other file is fine
}

TEST(Registry, AnsiCallsSeeStoredBytesAndAnsiNames) {
  TempStore store;
  ::setenv("VIX_REGISTRY_DIR", store.dir().c_str(), 1);
  // Resetting the instance makes the next use of the ANSI calls open the folder just set in the
  // environment.
  Registry::resetInstance();
  HKEY key = 0;
  ASSERT_EQ(regCreateKeyA(kCurrentUser, "Software\\\xC4rger", &key), kSuccess);
  const std::string text("caf\xE9\0", 5);
  ASSERT_EQ(regSetValueExA(key, "N\xE4me", kRegSz, reinterpret_cast<const uint8_t*>(text.data()), 5),
            kSuccess);
  // Through the Text interface the same value has real characters.
  std::string data;
  // The key handle from regCreateKeyA works with Registry::instance(), and the value is found by
  // an upper-case spelling of its name.
  ASSERT_EQ(Registry::instance().queryValue(key, T("NÄME"), nullptr, &data), kSuccess);
  EXPECT_EQ(dataText(data), T("café"));

  uint8_t buffer[16];
  uint32_t type = 0, size = sizeof buffer;
  // The name is given with its letters in the other case and still matches.
  EXPECT_EQ(regQueryValueExA(key, "n\xC4me", &type, buffer, &size), kSuccess);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), text);

  char name[16];
  uint32_t nameSize = sizeof name;
  ASSERT_EQ(regEnumKeyExA(kCurrentUser, 0, name, &nameSize), kSuccess);
  EXPECT_EQ(std::string(name, nameSize), "Software");
  // A name-buffer size of 8 leaves no room for the NUL, so the call answers kMoreData.
  nameSize = 8;  // "Software" needs 9 with its NUL
  EXPECT_EQ(regEnumKeyExA(kCurrentUser, 0, name, &nameSize), kMoreData);
  HKEY software = 0;
  ASSERT_EQ(regOpenKeyA(kCurrentUser, "SOFTWARE", &software), kSuccess);
  nameSize = sizeof name;
  ASSERT_EQ(regEnumKeyExA(software, 0, name, &nameSize), kSuccess);
  EXPECT_EQ(std::string(name, nameSize), "\xC4rger");
  // Index 1 is past the only sub-key.
  EXPECT_EQ(regEnumKeyExA(software, 1, name, &nameSize), kNoMoreItems);
  nameSize = sizeof name;
  size = sizeof buffer;
  ASSERT_EQ(regEnumValueA(key, 0, name, &nameSize, &type, buffer, &size), kSuccess);
  EXPECT_EQ(std::string(name, nameSize), "N\xE4me");
  EXPECT_EQ(size, 5u);
  // Software still has a sub-key, so deleteKey refuses it.
  EXPECT_EQ(regDeleteKeyA(kCurrentUser, "Software"), kAccessDenied);
  EXPECT_EQ(regDeleteValueA(key, "N\xE4me"), kSuccess);
  EXPECT_EQ(regDeleteKeyA(software, "\xC4RGER"), kSuccess);
  EXPECT_EQ(regCloseKey(key), kSuccess);
  EXPECT_EQ(regCloseKey(software), kSuccess);
  // Closing a predefined root handle is accepted.
  EXPECT_EQ(regCloseKey(kCurrentUser), kSuccess);
  // A second reset keeps later users of the instance away from this temporary store.
  Registry::resetInstance();
  ::unsetenv("VIX_REGISTRY_DIR");
}

TEST(Registry, TextHelpersRoundTrip) {
  EXPECT_EQ(stringData(T("Köln")), std::string("K\xF6ln\0", 5));
  // dataText stops at the first NUL and otherwise takes every byte.
  EXPECT_EQ(dataText(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(dataText("no nul"), u"no nul");
  const std::vector<Text> parts{u"a", T("ü")};
  // Each part ends in a NUL, and one more NUL closes the list, so "a" and one other character make
  // 5 bytes.
  EXPECT_EQ(multiStringData(parts), std::string("a\0\xFC\0\0", 5));
  EXPECT_EQ(dataMultiString(multiStringData(parts)), parts);
  // Data missing the final terminators still splits into its parts.
  EXPECT_EQ(dataMultiString(std::string("a\0b", 3)), (std::vector<Text>{u"a", u"b"}));
  // DWORD and QWORD data are stored lowest byte first.
  EXPECT_EQ(dwordData(0x01020304), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(qwordData(0x0102030405060708ull), std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
}
