/*
 * Checks moveToDesktopTrash against a home trash in a scratch XDG_DATA_HOME. It covers the info
 * file's encoded path and date, the numbering of names already taken, and moving a link rather
 * than its target. It also checks that a failed move leaves the file in place and writes no info
 * file.
 */
#include "winui/services/DesktopTrash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "winui/services/tests/SystemFixture.h"

namespace vix::testing {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& pPath) {
  // A file that cannot be opened reads as the empty string.
  std::ifstream in(pPath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DesktopTrash : public SystemFixture {
 protected:
  void SetUp() override {
    SystemFixture::SetUp();
    // Both point into the scratch folder, so no test touches the real home trash.
    setenv("XDG_DATA_HOME", folder("data").c_str(), 1);
    setenv("HOME", folder("home").c_str(), 1);
  }
  std::string trash(const std::string& pRelative) { return at("data/Trash/" + pRelative); }
};

TEST_F(DesktopTrash, RecordsTheOriginalPathEncodedAndTheDate) {
  folder("my docs");
  std::ofstream(at("my docs/Brief 100%.txt")) << "text";
  ASSERT_TRUE(moveToDesktopTrash(at("my docs/Brief 100%.txt")));
  EXPECT_FALSE(fs::exists(at("my docs/Brief 100%.txt")));
  EXPECT_EQ(readAll(trash("files/Brief 100%.txt")), "text");
  const std::string info = readAll(trash("info/Brief 100%.txt.trashinfo"));
  std::string expected = at("my docs/Brief 100%.txt");
  size_t blank;
  while ((blank = expected.find(' ')) != std::string::npos) expected.replace(blank, 1, "%20");
  // Only the literal percent before ".txt" becomes %25; searching for "%.txt" skips the %20
  // sequences just written.
  const size_t percent = expected.find("%.txt");
  expected.replace(percent, 1, "%25");
  // Checks only the prefix, as the deletion date varies from run to run.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + expected + "\nDeletionDate=", 0), 0u) << info;
  EXPECT_EQ(info.back(), '\n');
}

TEST_F(DesktopTrash, ANameTakenInTheTrashGetsANumberBeforeItsExtension) {
  for (const char* content : {"first", "second", "third"}) {
    std::ofstream(at("Alt.txt")) << content;
    ASSERT_TRUE(moveToDesktopTrash(at("Alt.txt")));
  }
  folder("Folder.d");
  std::ofstream(at("Folder.d/inner")) << "inner";
  // The trailing slash still names the folder itself, which is filed as Folder.d with one
  // .trashinfo.
  ASSERT_TRUE(moveToDesktopTrash(at("Folder.d/")));
  EXPECT_EQ(readAll(trash("files/Alt.txt")), "first");
  // The second and third Alt.txt get (2) and (3) before the extension; the first keeps its name.
  EXPECT_EQ(readAll(trash("files/Alt (2).txt")), "second");
  EXPECT_EQ(readAll(trash("files/Alt (3).txt")), "third");
  EXPECT_TRUE(fs::exists(trash("info/Alt (3).txt.trashinfo")));
  EXPECT_EQ(readAll(trash("files/Folder.d/inner")), "inner");
  EXPECT_TRUE(fs::exists(trash("info/Folder.d.trashinfo")));
}

TEST_F(DesktopTrash, ALinkGoesItselfAndItsTargetStays) {
  std::ofstream(at("target.txt")) << "kept";
  fs::create_symlink(at("target.txt"), at("link.txt"));
  ASSERT_TRUE(moveToDesktopTrash(at("link.txt")));
  EXPECT_TRUE(fs::is_symlink(trash("files/link.txt")));
  EXPECT_EQ(readAll(at("target.txt")), "kept");
}

TEST_F(DesktopTrash, WhatCannotBeMovedStaysAndLeavesNoInformationFile) {
  EXPECT_FALSE(moveToDesktopTrash(at("missing.txt")));
  EXPECT_FALSE(moveToDesktopTrash(""));
  EXPECT_FALSE(moveToDesktopTrash(at("no/such/folder/file")));
  // Root ignores the folder's missing write permission, so the locked case runs only for other
  // users.
  if (::geteuid() != 0) {
    folder("locked");
    std::ofstream(at("locked/file.txt")) << "stays";
    ::chmod(at("locked").c_str(), 0500);
    EXPECT_FALSE(moveToDesktopTrash(at("locked/file.txt")));
    ::chmod(at("locked").c_str(), 0700);
    EXPECT_EQ(readAll(at("locked/file.txt")), "stays");
    EXPECT_FALSE(fs::exists(trash("info/file.txt.trashinfo")));
  }
}

}  // namespace
}  // namespace vix::testing
