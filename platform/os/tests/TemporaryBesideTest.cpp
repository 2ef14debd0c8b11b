// The temporaries beside a target: their names fit the name limit for every legal target name,
// a sweep takes only the suite's own leftovers of writers that are gone, and a writer killed in
// the middle of a file leaves nothing that the next write into the folder does not clear.
#include "platform/os/TemporaryBeside.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/SafeFile.h"
#include "platform/runtime/Text.h"
#include "testing/MidFileKill.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::os;
using vix::testing::readFile;
namespace fs = std::filesystem;

namespace {

class TemporaryBesideTest : public ::testing::Test {
 protected:
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found = names();
    std::erase_if(found, [](const std::string& pName) { return !isTemporaryBeside(pName); });
    return found;
  }
  vix::testing::ScratchFolder scratch_{"besides"};
};

std::string repeated(const std::string& pPiece, size_t pBytes) {
  std::string text;
  while (text.size() + pPiece.size() <= pBytes) text += pPiece;
  return text + std::string(pBytes - text.size(), 'x');
}

}  // namespace

TEST_F(TemporaryBesideTest, NamesFitTheLimitAndSayWhoseTheyAre) {
  EXPECT_EQ(temporaryBesideName("", 0x0123456789abcdefULL), ".~vixcopy-0123456789abcdef.tmp~");
  EXPECT_EQ(temporaryBesideName("Kalender.exe", 1), ".Kalender.exe.~vixcopy-0000000000000001.tmp~");
  EXPECT_EQ(temporaryBeside("/srv/Apps/Notizen.exe", 2),
            "/srv/Apps/.Notizen.exe.~vixcopy-0000000000000002.tmp~");
  EXPECT_EQ(temporaryBeside("Notizen.exe", 2), ".Notizen.exe.~vixcopy-0000000000000002.tmp~");

  // Every legal name, ASCII or with two-, three- and four-byte characters to be cut, gives a
  // name that the file system takes and the sweep knows.
  const std::vector<std::string> targets = {"a",
                                            repeated("x", 223),
                                            repeated("x", 224),
                                            repeated("x", 245),
                                            repeated("x", 250),
                                            repeated("x", 254),
                                            repeated("x", 255),
                                            repeated("ä", 255),
                                            repeated("€", 255),
                                            repeated("😀", 255),
                                            repeated("ä", 254) + "ä"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(std::to_string(target.size()) + " bytes");
    const std::string name = temporaryBesideName(target, ~uint64_t(0));
    EXPECT_LE(name.size(), kNameMax);
    EXPECT_TRUE(isUtf8(name));
    EXPECT_TRUE(isTemporaryBeside(name));
    EXPECT_EQ(name.substr(1, std::min<size_t>(target.size(), 20)), target.substr(0, 20));
    std::ofstream(at(target)) << "target";
    std::ofstream(at(name)) << "temporary";
    EXPECT_EQ(readFile(at(name)), "temporary");
  }
}

TEST_F(TemporaryBesideTest, OnlyTheSuitesOwnFormIsKnown) {
  const struct {
    std::string name;
    bool known;
  } cases[] = {
      {".~vixcopy-0123456789abcdef.tmp~", true},
      {".a.~vixcopy-0123456789abcdef.tmp~", true},
      {".Daten mit Blanks.txt.~vixcopy-0123456789abcdef.tmp~", true},
      {"a.~vixcopy-0123456789abcdef.tmp~", false},  // not hidden
      {"..~vixcopy-0123456789abcdef.tmp~", false},  // a dot and no name
      {".a.~vixcopy-0123456789ABCDEF.tmp~", false},
      {".a.~vixcopy-0123456789abcde.tmp~", false},
      {".a.~vixcopy-0123456789abcdef0.tmp~", false},
      {".a.~vixcopy-0123456789abcdef.tmp", false},
      {".a.~vixcopy_0123456789abcdef.tmp~", false},
      {".a.0123456789abcdef~", false},  // what other writers leave
      {"Kalender.exe.~3317-0", false},
      {"." + std::string(255, 'x') + ".~vixcopy-0123456789abcdef.tmp~", false},  // longer than any name
  };
  for (const auto& c : cases) EXPECT_EQ(isTemporaryBeside(c.name), c.known) << c.name;
}

TEST_F(TemporaryBesideTest, SweepTakesOnlyUnlockedLeftoversOfThatForm) {
  const std::string leftover = temporaryBesideName("a.dll", 1);
  const std::string bare = temporaryBesideName("", 2);
  const std::string held = temporaryBesideName("b.dll", 3);
  const std::string linked = temporaryBesideName("c.dll", 4);
  const std::string folder = temporaryBesideName("d", 5);
  std::ofstream(at(leftover)) << "killed";
  std::ofstream(at(bare)) << "killed";
  std::ofstream(at(held)) << "under way";
  std::ofstream(at("victim")) << "keep";
  std::ofstream(at("a.dll.~3317-0")) << "a user's";
  fs::create_symlink(at("victim"), at(linked));
  fs::create_directory(at(folder));
  const int fd = ::open(at(held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  EXPECT_EQ(sweepTemporaries(scratch_.path()), 2u);
  std::vector<std::string> expected = {held, linked, folder, "a.dll.~3317-0", "victim"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(readFile(at("victim")), "keep");

  ::close(fd);  // the writer is gone
  EXPECT_EQ(sweepTemporaries(scratch_.path()), 1u);
  EXPECT_FALSE(fs::exists(at(held)));
  EXPECT_EQ(sweepTemporaries(at("missing")), 0u);
}

TEST_F(TemporaryBesideTest, AWriteUnderWayStaysLockedUntilItsRename) {
  const std::string target = at("list.txt");
  std::ofstream(target) << "old";
  ReplaceOptions options;
  options.sync = ReplaceOptions::Sync::none;
  ReplacingFile file(target, options);
  EXPECT_TRUE(isTemporaryBeside(fs::path(file.temporaryPath()).filename().string()));
  file.write("new");
  EXPECT_EQ(sweepTemporaries(scratch_.path()), 0u);
  // A writer that hands the temporary to another by its path keeps it locked all the same.
  file.closeFile();
  EXPECT_EQ(sweepTemporaries(scratch_.path()), 0u);
  file.commit();
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"list.txt"});
}

TEST_F(TemporaryBesideTest, LongTargetNamesAreReplacedWhole) {
  for (size_t length : {245u, 250u, 252u, 254u, 255u}) {
    SCOPED_TRACE(length);
    const std::string target = at(repeated("ü", length));
    std::ofstream(target) << "old";
    replaceFile(target, "new");
    EXPECT_EQ(readFile(target), "new");
  }
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(TemporaryBesideTest, AKilledWriterLeavesNothingTheNextWriteKeeps) {
  const std::string target = at("Daten - Kopie.dat");
  std::ofstream(target) << "old";
  const std::string chunk(16 * 1024, 'n');
  const bool caught = vix::testing::killMidFile(
      [&] {
        ReplacingFile file(target);
        for (int i = 0; i < 64; ++i) file.write(chunk);
        file.commit();
      },
      64 * 1024,
      [&] {
        // Stopped mid-file: its temporary stands, locked, and a sweep leaves it alone.
        EXPECT_EQ(temporaries().size(), 1u);
        EXPECT_EQ(sweepTemporaries(scratch_.path()), 0u);
      });
  ASSERT_TRUE(caught);
  ASSERT_EQ(temporaries().size(), 1u);
  EXPECT_EQ(readFile(target), "old");

  // The next write into the folder, of whatever file, clears it.
  replaceFile(at("other.dat"), "x");
  EXPECT_EQ(names(), (std::vector<std::string>{"Daten - Kopie.dat", "other.dat"}));
  EXPECT_EQ(readFile(target), "old");
}
