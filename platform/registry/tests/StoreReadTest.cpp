// Reads of the store: they leave every file as it was, and what a connection keeps of its reads
// never hides a commit of another connection.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/registry/Registry.h"
#include "testing/RunProcess.h"
#include "testing/TempStore.h"

using namespace vix;
using namespace vix::registry;
using vix::testing::ProcessResult;
using vix::testing::runProcess;
using vix::testing::TempStore;

namespace {

struct FileState {
  off_t size;
  long mtimeSec;
  long mtimeNsec;
  ino_t inode;
  bool operator==(const FileState&) const = default;
};

// Every entry of the folder, and the folder itself under ".".
std::map<std::string, FileState> folderState(const std::string& folder) {
  std::map<std::string, FileState> out;
  auto add = [&](const std::string& name, const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
      out[name] = {st.st_size, static_cast<long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec, st.st_ino};
  };
  add(".", folder);
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") add(name, folder + "/" + name);
    }
    ::closedir(dir);
  }
  return out;
}

Text keyName(int i) {
  return u"Software\\Morvane\\Reads\\Key" + fromUtf8(std::to_string(i));
}

std::string readText(Registry& reg, HKEY root, TextView path, TextView name) {
  HKEY key = 0;
  if (int32_t rc = reg.openKey(root, path, &key)) return "open " + std::to_string(rc);
  std::string data;
  const int32_t rc = reg.queryValue(key, name, nullptr, &data);
  reg.closeKey(key);
  return rc == kSuccess ? toUtf8(dataText(data)) : "query " + std::to_string(rc);
}

// The sqlite3 shell from the search path.
std::string sqliteShell() {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const std::string candidate = (folder.empty() ? "." : folder) + "/sqlite3";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "sqlite3";
}

// What the shell prints for `sql` on the store file, with its errors after a bar.
std::string shell(const std::string& file, const std::string& sql) {
  const ProcessResult r = runProcess(sqliteShell(), {"-cmd", ".timeout 5000", file, sql}, {});
  return r.status == 0 && r.err.empty() ? r.out : r.out + "|" + std::to_string(r.status) + " " + r.err;
}

}  // namespace

// With and without the "-wait" file beside the databases (a store made by an older program).
class ReadsLeaveTheStore : public ::testing::TestWithParam<bool> {};

TEST_P(ReadsLeaveTheStore, AThousandReadsOfExistingValuesLeaveEveryFileAsItWas) {
  TempStore store;
  constexpr int kKeys = 20;
  {
    auto writer = store.open();
    for (HKEY root : {kCurrentUser, kLocalMachine}) {
      for (int i = 0; i < kKeys; ++i) {
        HKEY key = 0;
        ASSERT_EQ(writer->createKey(root, keyName(i), &key), kSuccess);
        ASSERT_EQ(writer->setValue(key, u"Value", kRegSz, stringData(u"text " + fromUtf8(std::to_string(i)))),
                  kSuccess);
        writer->closeKey(key);
      }
    }
    HKEY key = 0;
    ASSERT_EQ(writer->createKey(kClassesRoot, u".txt", &key), kSuccess);
    ASSERT_EQ(writer->setValue(key, u"", kRegSz, stringData(u"txtfile")), kSuccess);
  }
  if (!GetParam()) {
    ASSERT_EQ(::unlink(store.path("user.db-wait").c_str()), 0);
    ASSERT_EQ(::unlink(store.path("machine.db-wait").c_str()), 0);
  }
  // File times have the kernel's coarse clock: a write right after the set-up must show.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto before = folderState(store.dir());

  auto reg = store.open();  // a fresh connection: opening the store is part of the reads
  for (int n = 0; n < 1000; ++n) {
    const int i = (n * 7) % kKeys;
    const HKEY root = n % 2 ? kLocalMachine : kCurrentUser;
    HKEY key = 0;
    // The registry root's read: a create-open of a key that exists, then the query.
    ASSERT_EQ(reg->createKey(root, keyName(i), &key), kSuccess);
    std::string data;
    ASSERT_EQ(reg->queryValue(key, u"VALUE", nullptr, &data), kSuccess);
    EXPECT_EQ(dataText(data), u"text " + fromUtf8(std::to_string(i)));
    EXPECT_EQ(reg->queryValue(key, u"Missing", nullptr, &data), kFileNotFound);
    reg->closeKey(key);
    switch (n % 5) {
      case 0:
        EXPECT_EQ(reg->openKey(root, u"Software\\Nobody", &key), kFileNotFound);
        break;
      case 1: {
        Text name;
        EXPECT_EQ(reg->enumKey(kClassesRoot, 0, &name), kSuccess);
        EXPECT_EQ(reg->createKey(kClassesRoot, u".TXT", &key), kSuccess);
        reg->closeKey(key);
        break;
      }
      case 2: {
        std::vector<ValueEntry> values;
        ASSERT_EQ(reg->openKey(root, keyName(i), &key), kSuccess);
        EXPECT_EQ(reg->listValues(key, &values), kSuccess);
        EXPECT_EQ(values.size(), 1u);
        reg->closeKey(key);
        break;
      }
      case 3: {
        std::vector<Text> names;
        ASSERT_EQ(reg->openKey(root, u"Software\\Morvane\\Reads", &key), kSuccess);
        EXPECT_EQ(reg->listKeys(key, &names), kSuccess);
        EXPECT_EQ(names.size(), static_cast<size_t>(kKeys));
        Text name;
        EXPECT_EQ(reg->enumValue(key, 0, &name), kNoMoreItems);
        reg->closeKey(key);
        break;
      }
      default:
        EXPECT_EQ(reg->createKey(root, u"", &key), kSuccess);  // nothing to make
        reg->closeKey(key);
    }
  }
  EXPECT_EQ(folderState(store.dir()), before);

  // A create that makes a key does write.
  HKEY key = 0;
  ASSERT_EQ(reg->createKey(kCurrentUser, u"Software\\Morvane\\Reads\\New", &key), kSuccess);
  EXPECT_NE(folderState(store.dir()), before);
}

INSTANTIATE_TEST_SUITE_P(WaitFile, ReadsLeaveTheStore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Present" : "Absent");
                         });

TEST(StoreReads, ReadsOfAStoreNotMadeYetMakeNothingAndTheFirstCreateMakesIt) {
  TempStore base;
  const std::string dir = base.path("registry");
  StoreOptions o;
  o.userFile = dir + "/user.db";
  o.machineFile = dir + "/machine.db";
  Registry reg(o);
  HKEY key = 0;
  EXPECT_EQ(reg.openKey(kCurrentUser, u"Software", &key), kFileNotFound);
  EXPECT_EQ(reg.createKey(kCurrentUser, u"", &key), kSuccess);
  std::string data;
  EXPECT_EQ(reg.queryValue(kCurrentUser, u"Value", nullptr, &data), kFileNotFound);
  Text name;
  EXPECT_EQ(reg.enumKey(kLocalMachine, 0, &name), kNoMoreItems);
  EXPECT_EQ(reg.openKey(kClassesRoot, u"", &key), kFileNotFound);
  struct stat st {};
  EXPECT_NE(::stat(dir.c_str(), &st), 0) << "a read made the store's folder";

  ASSERT_EQ(reg.createKey(kCurrentUser, u"Software\\Morvane", &key), kSuccess);
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(o.userFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(reg.openKey(kCurrentUser, u"SOFTWARE\\MORVANE", &key), kSuccess);
  EXPECT_NE(::stat(o.machineFile.c_str(), &st), 0) << "only the hive written to is made";

  // An empty file (made by another program that stopped before its first write) is read as an
  // empty hive and filled by the first write.
  ASSERT_TRUE(std::ofstream(o.machineFile).good());
  Registry other(o);
  EXPECT_EQ(other.openKey(kLocalMachine, u"Software", &key), kFileNotFound);
  ASSERT_EQ(::stat(o.machineFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(other.setValue(kLocalMachine, u"Stamp", kRegSz, stringData(u"1")), kSuccess);
  EXPECT_EQ(readText(reg, kLocalMachine, u"", u"Stamp"), "1");
}

TEST(StoreReads, WhatAReaderKeptNeverHidesACommitOfAnotherConnection) {
  TempStore store;
  auto reader = store.open();
  auto writer = store.open();
  HKEY wkey = 0;
  ASSERT_EQ(writer->createKey(kCurrentUser, u"Software\\Morvane\\Config", &wkey), kSuccess);
  ASSERT_EQ(writer->setValue(wkey, u"QuitNow", kRegSz, stringData(u"one")), kSuccess);

  // Read twice, so that the second read answers from what the first one kept.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Config", u"QuitNow"), "one");
    EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Config", u"Other"), "query 2");
    EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Later", u"x"), "open 2");
  }
  HKEY rkey = 0;
  ASSERT_EQ(reader->openKey(kCurrentUser, u"Software\\Morvane\\Config", &rkey), kSuccess);

  ASSERT_EQ(writer->setValue(wkey, u"QuitNow", kRegSz, stringData(u"two")), kSuccess);
  EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Config", u"QuitNow"), "two");
  ASSERT_EQ(writer->setValue(wkey, u"Other", kRegSz, stringData(u"made")), kSuccess);
  EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Config", u"Other"), "made");
  ASSERT_EQ(writer->deleteValue(wkey, u"QuitNow"), kSuccess);
  EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Config", u"QuitNow"), "query 2");
  HKEY later = 0;
  ASSERT_EQ(writer->createKey(kCurrentUser, u"Software\\Morvane\\Later", &later), kSuccess);
  ASSERT_EQ(writer->setValue(later, u"x", kRegDword, dwordData(7)), kSuccess);
  EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Later", u"x"), std::string("\7"));

  // A program on its own SQLite connection, outside this library.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(store.path("user.db").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "UPDATE vals SET data = x'7468726565' WHERE name = 'Other'", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  std::string data;
  ASSERT_EQ(reader->queryValue(rkey, u"Other", nullptr, &data), kSuccess);
  EXPECT_EQ(data, "three");

  // A key deleted elsewhere: its handle says so and it can no longer be opened.
  ASSERT_EQ(writer->deleteTree(kCurrentUser, u"Software\\Morvane\\Config"), kSuccess);
  EXPECT_EQ(reader->queryValue(rkey, u"Other", nullptr, &data), kKeyDeleted);
  EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Config", u"Other"), "open 2");

  // The reader's own writes are seen by its next read, and by the writer's.
  ASSERT_EQ(reader->createKey(kCurrentUser, u"Software\\Morvane\\Config", &rkey), kSuccess);
  ASSERT_EQ(reader->setValue(rkey, u"QuitNow", kRegSz, stringData(u"four")), kSuccess);
  EXPECT_EQ(readText(*reader, kCurrentUser, u"Software\\Morvane\\Config", u"QuitNow"), "four");
  EXPECT_EQ(readText(*writer, kCurrentUser, u"Software\\Morvane\\Config", u"QuitNow"), "four");
}

// The first read of a key keeps all its values when they are few and small, so that a value it
// lacks is answered from there: a commit of another connection must still show, whatever the
// key held, and whether the key was opened with create or plain open.
TEST(StoreReads, ValuesKeptWithTheirKeyNeverHideACommitOfAnotherConnection) {
  struct Case {
    const char* what;
    int values;    // values of the key before the reads
    size_t bytes;  // bytes of each value's text
  } const cases[] = {
      {"a key without values", 0, 4},
      {"a key of one value", 1, 4},
      {"a key of as many values as are kept with it", 64, 4},
      {"a key of more values than are kept with it", 65, 4},
      {"a key of more bytes than are kept with it", 3, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    auto reader = store.open();
    auto writer = store.open();
    const Text path = u"Software\\Morvane\\Kept";
    HKEY wkey = 0;
    ASSERT_EQ(writer->createKey(kCurrentUser, path, &wkey), kSuccess);
    const std::string text(c.bytes, 'x');
    for (int i = 0; i < c.values; ++i)
      ASSERT_EQ(writer->setValue(wkey, fromUtf8("V" + std::to_string(i)), kRegSz, stringData(fromUtf8(text))),
                kSuccess);

    for (bool create : {false, true}) {
      SCOPED_TRACE(create ? "create-open" : "open");
      auto read = [&](TextView name) {
        HKEY key = 0;
        const int32_t opened =
            create ? reader->createKey(kCurrentUser, path, &key) : reader->openKey(kCurrentUser, path, &key);
        if (opened) return "open " + std::to_string(opened);
        std::string data;
        const int32_t rc = reader->queryValue(key, name, nullptr, &data);
        reader->closeKey(key);
        return rc == kSuccess ? toUtf8(dataText(data)) : "query " + std::to_string(rc);
      };
      // A handle opened before the commits, read without opening the key again.
      HKEY held = 0;
      ASSERT_EQ(reader->openKey(kCurrentUser, path, &held), kSuccess);
      auto readHeld = [&](TextView name) {
        std::string data;
        const int32_t rc = reader->queryValue(held, name, nullptr, &data);
        return rc == kSuccess ? toUtf8(dataText(data)) : "query " + std::to_string(rc);
      };
      // Twice, so that the second round answers from what the first one kept.
      for (int round = 0; round < 2; ++round) {
        if (c.values > 0) {
          EXPECT_EQ(read(fromUtf8("v" + std::to_string(c.values - 1))), text);
        }
        EXPECT_EQ(read(u"Later"), "query 2");
      }
      ASSERT_EQ(writer->setValue(wkey, u"Later", kRegSz, stringData(u"made")), kSuccess);
      EXPECT_EQ(readHeld(u"LATER"), "made");
      EXPECT_EQ(read(u"LATER"), "made");
      if (c.values > 0) {
        ASSERT_EQ(writer->setValue(wkey, u"V0", kRegSz, stringData(u"changed")), kSuccess);
        EXPECT_EQ(readHeld(u"V0"), "changed");
        EXPECT_EQ(read(u"V0"), "changed");
      }
      ASSERT_EQ(writer->deleteValue(wkey, u"Later"), kSuccess);
      EXPECT_EQ(readHeld(u"Later"), "query 2");
      EXPECT_EQ(read(u"Later"), "query 2");
      reader->closeKey(held);
      if (c.values > 0) {
        ASSERT_EQ(writer->setValue(wkey, u"V0", kRegSz, stringData(fromUtf8(text))), kSuccess);
      }
    }
    // The key deleted elsewhere: it can no longer be opened, and its values are gone with it.
    ASSERT_EQ(writer->deleteTree(kCurrentUser, path), kSuccess);
    EXPECT_EQ(readText(*reader, kCurrentUser, path, u"V0"), "open 2");
  }
}

// A key whose children are looked up one by one, many of them, has them read in chunks with
// their values: what was read so never hides a commit of another connection, a child that is
// not there stays missing for an open, and a create-open makes it.
TEST(StoreReads, ChildrenKeptInChunksNeverHideACommitOfAnotherConnection) {
  struct Case {
    const char* what;
    int children;
    int values;    // of each child
    size_t bytes;  // of each value's text
  } const cases[] = {
      {"children without values", 200, 0, 4},
      {"children of one value", 200, 1, 4},
      {"children of more values than a chunk holds", 100, 40, 4},
      {"children of more bytes than are kept with them", 80, 2, 40000},
  };
  const Text parent = u"Software\\Morvane\\Many";
  auto child = [&](int i) { return parent + u"\\Key" + fromUtf8(std::to_string(i)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    StoreOptions fill = store.options();
    fill.durable = false;
    Registry writer(fill);
    const std::string text(c.bytes, 'x');
    for (int i = 0; i < c.children; ++i) {
      HKEY key = 0;
      ASSERT_EQ(writer.createKey(kCurrentUser, child(i), &key), kSuccess);
      for (int v = 0; v < c.values; ++v)
        ASSERT_EQ(writer.setValue(key, fromUtf8("V" + std::to_string(v)), kRegSz, stringData(fromUtf8(text))),
                  kSuccess);
      writer.closeKey(key);
    }
    auto reader = store.open();
    const std::string lastValue = c.values > 0 ? text : "query 2";
    const Text lastName = fromUtf8("V" + std::to_string(std::max(c.values - 1, 0)));
    // Across the children in a stride, as create-open and as open, twice: the second round
    // answers from what the first one kept.
    for (int round = 0; round < 2; ++round) {
      for (int k = 0; k < c.children; ++k) {
        const int i = k * 37 % c.children;
        SCOPED_TRACE(i);
        if (k % 2) {
          ASSERT_EQ(readText(*reader, kCurrentUser, child(i), lastName), lastValue);
        } else {
          HKEY key = 0;
          ASSERT_EQ(reader->createKey(kCurrentUser, child(i), &key), kSuccess);
          std::string data;
          const int32_t rc = reader->queryValue(key, lastName, nullptr, &data);
          reader->closeKey(key);
          ASSERT_EQ(rc == kSuccess ? toUtf8(dataText(data)) : "query " + std::to_string(rc), lastValue);
        }
        ASSERT_EQ(readText(*reader, kCurrentUser, child(i), u"Missing"), "query 2");
      }
      EXPECT_EQ(readText(*reader, kCurrentUser, child(c.children), u"V0"), "open 2");
    }
    HKEY held = 0;
    ASSERT_EQ(reader->openKey(kCurrentUser, child(7), &held), kSuccess);

    // Made, changed and deleted by the other connection.
    HKEY made = 0;
    ASSERT_EQ(writer.createKey(kCurrentUser, child(c.children), &made), kSuccess);
    ASSERT_EQ(writer.setValue(made, u"V0", kRegSz, stringData(u"made")), kSuccess);
    writer.closeKey(made);
    EXPECT_EQ(readText(*reader, kCurrentUser, child(c.children), u"V0"), "made");
    HKEY changed = 0;
    ASSERT_EQ(writer.openKey(kCurrentUser, child(7), &changed), kSuccess);
    ASSERT_EQ(writer.setValue(changed, u"V0", kRegSz, stringData(u"changed")), kSuccess);
    writer.closeKey(changed);
    EXPECT_EQ(readText(*reader, kCurrentUser, child(7), u"V0"), "changed");
    std::string data;
    ASSERT_EQ(reader->queryValue(held, u"v0", nullptr, &data), kSuccess);
    EXPECT_EQ(toUtf8(dataText(data)), "changed");
    ASSERT_EQ(writer.deleteKey(kCurrentUser, child(3)), kSuccess);
    EXPECT_EQ(readText(*reader, kCurrentUser, child(3), u"V0"), "open 2");
    ASSERT_EQ(writer.deleteKey(kCurrentUser, child(7)), kSuccess);
    EXPECT_EQ(reader->queryValue(held, u"V0", nullptr, &data), kKeyDeleted);
    reader->closeKey(held);

    // Read again in full, then a create-open of a child that is not there makes it.
    for (int k = 0; k < c.children; ++k) {
      const int i = k * 37 % c.children;
      ASSERT_EQ(readText(*reader, kCurrentUser, child(i), lastName), i == 3 || i == 7 ? "open 2" : lastValue);
    }
    HKEY created = 0;
    ASSERT_EQ(reader->createKey(kCurrentUser, child(c.children + 1), &created), kSuccess);
    reader->closeKey(created);
    HKEY seen = 0;
    EXPECT_EQ(writer.openKey(kCurrentUser, child(c.children + 1), &seen), kSuccess);
    writer.closeKey(seen);
  }
}

// A reader that lives on while other programs commit to its store: vixreg and the sqlite3 shell,
// with the store in its own rollback journal, and switched to WAL by the shell before the reader
// opened it or after the reader kept what it read (SQLite then leaves the main file's header as
// it is on every commit). A value, a cached "no such value" and a cached "no such key" all show
// every commit at the reader's next read.
TEST(StoreReads, ALongLivedReaderSeesEveryCommitOfAnotherProgramInEitherJournalMode) {
  enum class Journal { rollback, walBefore, walAfter };
  enum class Writer { vixreg, shell };
  const struct {
    const char* what;
    Journal journal;
    Writer writer;
  } cases[] = {
      {"rollback journal, vixreg", Journal::rollback, Writer::vixreg},
      {"rollback journal, the shell", Journal::rollback, Writer::shell},
      {"WAL before the reader, vixreg", Journal::walBefore, Writer::vixreg},
      {"WAL before the reader, the shell", Journal::walBefore, Writer::shell},
      {"WAL after the reader kept its reads, vixreg", Journal::walAfter, Writer::vixreg},
      {"WAL after the reader kept its reads, the shell", Journal::walAfter, Writer::shell},
  };
  const Text config = u"Software\\Morvane\\Config", later = u"Software\\Morvane\\Later";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempStore store;
    const std::string file = store.path("user.db");
    {
      auto writer = store.open();
      HKEY key = 0;
      ASSERT_EQ(writer->createKey(kCurrentUser, config, &key), kSuccess);
      ASSERT_EQ(writer->setValue(key, u"QuitNow", kRegSz, stringData(u"one")), kSuccess);
      ASSERT_EQ(writer->setValue(key, u"Gone", kRegSz, stringData(u"here")), kSuccess);
    }
    const auto toWal = [&] { ASSERT_EQ(shell(file, "PRAGMA journal_mode=WAL"), "wal\n"); };
    if (c.journal == Journal::walBefore) toWal();
    auto reader = store.open();
    // Twice each, so that the second read answers from what the first one kept.
    const auto readAll = [&](const char* quitNow, const char* laterValue, const char* gone,
                             const char* laterKey) {
      for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(readText(*reader, kCurrentUser, config, u"QuitNow"), quitNow);
        EXPECT_EQ(readText(*reader, kCurrentUser, config, u"Later"), laterValue);
        EXPECT_EQ(readText(*reader, kCurrentUser, config, u"Gone"), gone);
        EXPECT_EQ(readText(*reader, kCurrentUser, later, u"x"), laterKey);
      }
    };
    readAll("one", "query 2", "here", "open 2");
    if (c.journal == Journal::walAfter) {
      toWal();
      readAll("one", "query 2", "here", "open 2");
    }

    const auto vixreg = [&](const std::vector<std::string>& args) {
      const ProcessResult r =
          runProcess(vix::testing::vixregPath(), args, {{"VIX_REGISTRY_DIR", store.dir()}});
      EXPECT_EQ(r.status, 0) << r.err;
    };
    for (const char* text : {"two", "three"}) {
      SCOPED_TRACE(text);
      const bool first = std::string(text) == "two";
      if (c.writer == Writer::vixreg) {
        vixreg({"add", "HKCU\\Software\\Morvane\\Config", "/v", "QuitNow", "/d", text, "/f"});
        vixreg({"add", "HKCU\\Software\\Morvane\\Config", "/v", "Later", "/d", text, "/f"});
        if (first) {
          vixreg({"delete", "HKCU\\Software\\Morvane\\Config", "/v", "Gone", "/f"});
          vixreg({"add", "HKCU\\Software\\Morvane\\Later", "/v", "x", "/d", "made", "/f"});
        }
      } else {
        const std::string hex = text == std::string("two") ? "74776F00" : "746872656500";
        ASSERT_EQ(shell(file, "UPDATE vals SET data = x'" + hex + "' WHERE name = 'QuitNow'"), "");
        ASSERT_EQ(
            shell(file,
                  "INSERT INTO vals(key, name, folded, type, data) SELECT key, 'Later', "
                  "x'004C0041005400450052', 1, x'" +
                      hex +
                      "' FROM vals WHERE name = 'QuitNow' ON CONFLICT(key, folded) DO UPDATE SET data = "
                      "excluded.data"),
            "");
        if (first) {
          ASSERT_EQ(shell(file, "DELETE FROM vals WHERE name = 'Gone'"), "");
          ASSERT_EQ(shell(file,
                          "INSERT INTO keys(parent, name, folded) SELECT parent, 'Later', "
                          "x'004C0041005400450052' FROM keys WHERE name = 'Config';"
                          "INSERT INTO vals(key, name, folded, type, data) SELECT id, 'x', x'0058', 1, "
                          "x'6D61646500' FROM keys WHERE name = 'Later'"),
                    "");
        }
      }
      readAll(text, text, "query 2", "made");
    }
    // The reader held the file all along, so no write of the store had it to itself: it is still
    // in the mode it was put in (and the shell never leaves WAL).
    EXPECT_EQ(shell(file, "PRAGMA journal_mode"), c.journal == Journal::rollback ? "delete\n" : "wal\n");

    // Alone with the file, a write of the store puts it back to the rollback journal.
    reader.reset();
    vixreg({"add", "HKCU\\Software\\Morvane\\Config", "/v", "QuitNow", "/d", "four", "/f"});
    EXPECT_EQ(shell(file, "PRAGMA journal_mode"), "delete\n");
    struct stat st {};
    EXPECT_NE(::stat((file + "-wal").c_str(), &st), 0);
    EXPECT_EQ(readText(*store.open(), kCurrentUser, config, u"QuitNow"), "four");
  }
}

// POSIX locks belong to the process: closing any descriptor of the store file drops every lock
// the process holds on it. A connection that ends beside another one of the same process must
// leave that one's lock on a WAL file in place, or the next program to close the file takes its
// WAL away and the survivor goes on reading the old one.
TEST(StoreReads, AConnectionThatEndsLeavesTheLockOfAnotherOneOfTheSameProcess) {
  TempStore store;
  const std::string file = store.path("user.db");
  const Text config = u"Software\\Morvane\\Config";
  {
    auto writer = store.open();
    HKEY key = 0;
    ASSERT_EQ(writer->createKey(kCurrentUser, config, &key), kSuccess);
    ASSERT_EQ(writer->setValue(key, u"QuitNow", kRegSz, stringData(u"one")), kSuccess);
  }
  ASSERT_EQ(shell(file, "PRAGMA journal_mode=WAL"), "wal\n");
  auto reader = store.open();
  EXPECT_EQ(readText(*reader, kCurrentUser, config, u"QuitNow"), "one");
  EXPECT_EQ(readText(*store.open(), kCurrentUser, config, u"QuitNow"), "one");  // opened and gone
  for (const char* hex : {"74776F00", "746872656500"}) {
    ASSERT_EQ(shell(file, std::string("UPDATE vals SET data = x'") + hex + "' WHERE name = 'QuitNow'"), "");
    const std::string text = hex == std::string("74776F00") ? "two" : "three";
    EXPECT_EQ(readText(*reader, kCurrentUser, config, u"QuitNow"), text);
  }
  EXPECT_EQ(shell(file, "PRAGMA journal_mode"), "wal\n");
}
