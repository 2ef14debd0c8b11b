// The database class through libvixombr.so: records by position and id, values and groups,
// the failures of DBOPEN, and a library that is missing or lacks an export.
#include "suite/ombr/cls_DB.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "testing/TestFiles.h"

using namespace vix;
using vix::testing::errorNumberOf;
using vix::testing::ScratchFolder;

namespace {

constexpr const char* kHeader = "VIX-DBH 1\n[DATABASE]\nNAME=AppDB\n";
constexpr const char* kData =
    "VIX-DB 1\n"
    "[Notizen]\n"
    "INFO.NAME=Notizen\n"
    "START.FOLDER=Notizen\n"
    "ASSOCIATIONS.1=vxn\n"
    "ASSOCIATIONS.2=txt\n"
    "[Adressen]\n"
    "INFO.NAME=Adressbuch\n";

class DatabaseClass : public ::testing::Test {
 protected:
  void write(const std::string& pName, const std::string& pText) {
    std::ofstream(folder_.at(pName), std::ios::binary) << pText;
  }
  Text path(const std::string& pName) { return winpath::toWindows(folder_.at(pName)); }
  std::shared_ptr<cls_DB> opened() {
    write("AppDB.vix-db", kData);
    write("AppDB.vix-dbh", kHeader);
    auto db = cls_DB::create();
    EXPECT_TRUE(db->DBOPEN(path("AppDB.vix-db"), path("AppDB.vix-dbh"), false)) << toUtf8(db->lastError());
    return db;
  }

  ScratchFolder folder_{"vix-appdb"};
};

TEST_F(DatabaseClass, RecordsByPositionAndId) {
  auto db = opened();
  EXPECT_EQ(db->lastError(), u"");
  ASSERT_EQ(db->entrycount(), 2);
  EXPECT_EQ(db->Entry(u"INDEX", 1)->ITEM(u"ID"), Variant(u"Notizen"));
  EXPECT_EQ(db->Entry(u"index", 2)->ITEM(u"INFO.NAME"), Variant(u"Adressbuch"));
  EXPECT_EQ(db->Entry(u"INDEX", 0), nullptr);
  EXPECT_EQ(db->Entry(u"INDEX", 3), nullptr);
  EXPECT_EQ(db->Entry(u"OTHER", 1), nullptr);
  EXPECT_TRUE(db->ENTRYEXISTS(u"notizen"));
  EXPECT_FALSE(db->ENTRYEXISTS(u"Kalender"));
  EXPECT_EQ(db->Entry(u"Kalender"), nullptr);

  auto notes = db->Entry(u"NOTIZEN");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ((*notes)(u"start.folder"), Variant(u"Notizen"));
  EXPECT_EQ(notes->ITEM(u"START.PATTERN"), Variant(u""));  // not set
  EXPECT_FALSE(notes->EXISTS(u"START.PATTERN"));
  EXPECT_TRUE(notes->EXISTS(u"INFO.NAME"));

  ASSERT_TRUE(notes->EXISTS(u"ASSOCIATIONS"));
  const Variant group = notes->ITEM(u"ASSOCIATIONS");
  ASSERT_TRUE(group.isObject());
  auto list = std::dynamic_pointer_cast<DBList>(group.object());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->item(1), u"vxn");
  EXPECT_EQ(list->item(3), u"");
  EXPECT_EQ(notes->ITEM(u"ASSOCIATIONS.2"), Variant(u"txt"));
  EXPECT_FALSE(db->Entry(u"Adressen")->EXISTS(u"ASSOCIATIONS"));
}

TEST_F(DatabaseClass, FailedOpenReportsTheFileAndLineAndHoldsNoRecords) {
  auto db = opened();
  auto before = db->Entry(u"Notizen");
  struct Case {
    const char* data;
    const char* header;
    const char* error;
  };
  const Case cases[] = {
      {nullptr, kHeader, "AppDB.vix-db: file not found"},
      {kData, nullptr, "AppDB.vix-dbh: file not found"},
      {"VIX-DBH 1\n", kHeader, "AppDB.vix-db: line 1: first line is not \"VIX-DB 1\""},
      {kData, "VIX-DB 1\n", "AppDB.vix-dbh: line 1: first line is not \"VIX-DBH 1\""},
      {"VIX-DB 1\n[A]\nX=1\nbroken\n", kHeader, "AppDB.vix-db: line 4: line without \"=\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::filesystem::remove(folder_.at("AppDB.vix-db"));
    std::filesystem::remove(folder_.at("AppDB.vix-dbh"));
    if (c.data) write("AppDB.vix-db", c.data);
    if (c.header) write("AppDB.vix-dbh", c.header);
    EXPECT_FALSE(db->DBOPEN(path("AppDB.vix-db"), path("AppDB.vix-dbh")));
    EXPECT_EQ(toUtf8(db->lastError()), c.error);
    EXPECT_EQ(db->entrycount(), 0);
    EXPECT_FALSE(db->ENTRYEXISTS(u"A"));
  }
  // A record of the earlier open answers nothing now.
  EXPECT_EQ(before->ITEM(u"INFO.NAME"), Variant(u""));
  EXPECT_FALSE(before->EXISTS(u"ID"));

  try {
    db->DBOPEN(path("AppDB.vix-db"), path("AppDB.vix-dbh"), true);
    ADD_FAILURE() << "no error raised";
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), 4000);
    EXPECT_EQ(e.source(), "DB.OPEN");
    EXPECT_EQ(e.description(), "AppDB.vix-db: line 4: line without \"=\"");
  }
}

TEST_F(DatabaseClass, OpensRelativePathsWithoutRegardToCase) {
  std::filesystem::create_directories(folder_.at("Apps/Starter/Resources/AppDB"));
  write("Apps/Starter/Resources/AppDB/AppDB.vix-db", kData);
  write("Apps/Starter/Resources/AppDB/AppDB.vix-dbh", kHeader);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  auto db = cls_DB::create();
  const bool ok = db->DBOPEN(u"apps\\starter\\resources\\appdb\\APPDB.VIX-DB",
                             u"Apps\\Starter\\Resources\\AppDB\\AppDB.vix-dbh");
  std::filesystem::current_path(previous);
  EXPECT_TRUE(ok) << toUtf8(db->lastError());
  EXPECT_EQ(db->entrycount(), 2);
}

TEST_F(DatabaseClass, NonRegularFileAndOversizedFileFail) {
  write("AppDB.vix-dbh", kHeader);
  std::filesystem::create_directory(folder_.at("AppDB.vix-db"));
  auto db = cls_DB::create();
  EXPECT_FALSE(db->DBOPEN(path("AppDB.vix-db"), path("AppDB.vix-dbh")));
  EXPECT_EQ(toUtf8(db->lastError()), "AppDB.vix-db: not a regular file");
  std::filesystem::remove(folder_.at("AppDB.vix-db"));
  write("AppDB.vix-db", "VIX-DB 1\n" + std::string(1024 * 1024, '#'));
  EXPECT_FALSE(db->DBOPEN(path("AppDB.vix-db"), path("AppDB.vix-dbh")));
  EXPECT_EQ(toUtf8(db->lastError()), "AppDB.vix-db: file larger than 1048576 bytes");
}

TEST(DatabaseClassLoad, MissingLibraryOrExportCannotBeCreated) {
  ScratchFolder empty("vix-appdb-nolib");
  try {
    cls_DB::create(empty.path());
    ADD_FAILURE() << "created without a library";
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), 429);
    EXPECT_NE(e.description().find("libvixombr.so"), std::string::npos) << e.description();
  }
  try {
    cls_DB::create(std::string(VIX_BIN_DIR) + "/vixombr-incomplete");
    ADD_FAILURE() << "created from a library without its exports";
  } catch (const VixError& e) {
    EXPECT_EQ(e.number(), 429);
    EXPECT_NE(e.description().find("Ombr_DB_Open"), std::string::npos) << e.description();
  }
  // The failure stays a failure on the next try and never disturbs the real library.
  EXPECT_EQ(errorNumberOf([&] { cls_DB::create(empty.path()); }), 429);
  EXPECT_EQ(errorNumberOf([] { cls_DB::create(); }), 0);
}

}  // namespace
