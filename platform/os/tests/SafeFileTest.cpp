#include "platform/os/SafeFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/runtime/Error.h"
#include "testing/TestFiles.h"

using namespace vix;
using namespace vix::os;
using vix::testing::errorNumberOf;
using vix::testing::readFile;
namespace fs = std::filesystem;

namespace {

class SafeFile : public ::testing::Test {
 protected:
  size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  vix::testing::ScratchFolder scratch_{"safefile"};
  const std::string dir_ = scratch_.path();
};

}  // namespace

TEST_F(SafeFile, ExclusiveCreationNeverReusesOrFollows) {
  const std::string path = dir_ + "/pru_inet_1.tmp";
  UniqueFd fd = createExclusive(path);
  ASSERT_TRUE(fd);
  writeAll(fd.get(), std::string("a\0\r\nb", 5), path);
  fd.reset();
  EXPECT_EQ(readFile(path), std::string("a\0\r\nb", 5));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(createExclusive(path));  // the name is taken: the caller picks another

  // A planted link, even a dangling one, counts as a taken name and is never followed.
  fs::create_symlink(dir_ + "/victim", dir_ + "/planted");
  EXPECT_FALSE(createExclusive(dir_ + "/planted"));
  EXPECT_FALSE(fs::exists(dir_ + "/victim"));
  EXPECT_EQ(errorNumberOf([&] { createExclusive(dir_ + "/missing/x"); }), err::kPathNotFound);
}

TEST_F(SafeFile, ReplacingKeepsTheOldFileUntilCommit) {
  const std::string target = dir_ + "/list.txt";
  std::ofstream(target) << "old";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  {
    ReplacingFile file(target);
    file.write("half");
    EXPECT_EQ(readFile(target), "old");
  }  // abandoned: as if the program failed half way
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(entries(), 1u);

  replaceFile(target, "new\r\n");
  EXPECT_EQ(readFile(target), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1u);

  replaceFile(dir_ + "/fresh.bin", "");
  EXPECT_TRUE(fs::exists(dir_ + "/fresh.bin"));
  EXPECT_EQ(errorNumberOf([&] { replaceFile(dir_ + "/missing/x", "y"); }), err::kPathNotFound);
  EXPECT_EQ(errorNumberOf([&] { replaceFile(dir_ + "/", "y"); }), 75);
}

TEST_F(SafeFile, LargeFileWrittenInPiecesArrivesWholeOrNotAtAll) {
  // Larger than the steps in which the file is flushed while it is written, and in pieces of
  // the size a download hands over, with a short one among them; each round ends another way
  // while a step flush may still be under way.
  std::string bytes(9 * 1024 * 1024 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string target = dir_ + "/Notizen.exe";
  enum class End { abandoned, committed, preparedThenCommitted, closedThenCommitted, unflushed };
  const struct {
    const char* what;
    End end;
  } rounds[] = {
      {"abandoned", End::abandoned},
      {"committed", End::committed},
      {"prepared, then committed", End::preparedThenCommitted},
      {"its descriptor let go, then committed", End::closedThenCommitted},
      {"committed without flushing", End::unflushed},
  };
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.what);
    std::ofstream(target) << "old";
    ReplaceOptions options;
    if (round.end == End::unflushed) options.sync = ReplaceOptions::Sync::none;
    {
      ReplacingFile file(target, options);
      std::string_view rest(bytes);
      for (size_t piece = 16384; !rest.empty(); piece = piece == 16384 ? 1000 : 16384) {
        const size_t n = std::min(piece, rest.size());
        file.write(rest.substr(0, n));
        rest.remove_prefix(n);
      }
      if (round.end == End::preparedThenCommitted) {
        file.prepare();
        EXPECT_EQ(readFile(target), "old");
      }
      if (round.end == End::closedThenCommitted) file.closeFile();
      if (round.end != End::abandoned) file.commit();
    }
    EXPECT_TRUE(readFile(target) == (round.end == End::abandoned ? "old" : bytes));
    EXPECT_EQ(entries(), 1u);
  }
}

namespace {

size_t threadCount() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/task"), {}));
}

}  // namespace

// A write past the flush step starts the step flusher on the file's descriptor. Whatever the
// order of the calls, it has ended by the time the descriptor is let go (and a commit after
// bytes written since a prepare flushes them too): no thread is left once the descriptor is
// gone, and the file arrives whole or not at all.
TEST_F(SafeFile, TheStepFlusherNeverOutlivesTheDescriptorWhateverTheOrderOfTheCalls) {
  enum class Step { write, prepare, closeFile, commit, abandon };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } orders[] = {
      {"write, commit", {Step::write, Step::commit}},
      {"write, prepare, commit", {Step::write, Step::prepare, Step::commit}},
      {"write, prepare, write, commit", {Step::write, Step::prepare, Step::write, Step::commit}},
      {"write, prepare, write, prepare, commit",
       {Step::write, Step::prepare, Step::write, Step::prepare, Step::commit}},
      {"write, let the descriptor go, commit", {Step::write, Step::closeFile, Step::commit}},
      {"write, abandon", {Step::write, Step::abandon}},
      {"write, prepare, abandon", {Step::write, Step::prepare, Step::abandon}},
      {"write, prepare, write, abandon", {Step::write, Step::prepare, Step::write, Step::abandon}},
  };
  const std::string piece(5 << 20, 'v');  // more than one flush step
  const std::string target = dir_ + "/Setup.exe";
  for (const auto& order : orders) {
    SCOPED_TRACE(order.what);
    std::ofstream(target) << "old";
    const size_t before = threadCount();
    auto file = std::make_unique<ReplacingFile>(target);
    std::string written;
    bool committed = false;
    for (Step step : order.steps) {
      switch (step) {
        case Step::write:
          file->write(piece);
          written += piece;
          break;
        case Step::prepare:
          file->prepare();
          break;
        case Step::closeFile:
          file->closeFile();
          break;
        case Step::commit:
          file->commit();
          committed = true;
          break;
        case Step::abandon:
          file.reset();
          break;
      }
      if (!file || file->fd() < 0) {
        EXPECT_EQ(threadCount(), before) << "a flusher outlived the descriptor";
      }
    }
    file.reset();
    EXPECT_EQ(threadCount(), before);
    EXPECT_TRUE(readFile(target) == (committed ? written : "old"));
    EXPECT_EQ(entries(), 1u);
  }
}

// The options that the installer's copy and the store files' save use.
TEST_F(SafeFile, AnonymousNewFileIsInvisibleUntilItIsWholeAndTakesModeAndTimes) {
  const std::string target = dir_ + "/new.bin";
  ReplaceOptions options;
  options.newFileMode = 0600;
  options.anonymous = true;
  options.mode = 0640;
  options.times = timespec{1000000000, 0};
  options.expectedSize = 3;
  options.sync = ReplaceOptions::Sync::none;
  {
    ReplacingFile file(target, options);
    file.write("abc");
    EXPECT_EQ(entries(), 0u);  // no hidden temporary either
    file.commit();
  }
  EXPECT_EQ(readFile(target), "abc");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFile, AnonymousCopyNeverReplacesANameThatAppearedMeanwhile) {
  const std::string target = dir_ + "/raced.txt";
  ReplaceOptions options;
  options.anonymous = true;
  ReplacingFile file(target, options);
  file.write("mine");
  std::ofstream(target) << "theirs";
  EXPECT_EQ(errorNumberOf([&] { file.commit(); }), 58);
  EXPECT_EQ(readFile(target), "theirs");
}

TEST_F(SafeFile, NamedLockedTemporaryFollowsTheNamingRuleAndGoesWithoutCommit) {
  const std::string target = dir_ + "/old.txt";
  std::ofstream(target) << "old";
  ReplaceOptions options;
  options.temporaryName = [](const std::string& pTarget, uint64_t pRandom) {
    return pTarget.substr(0, pTarget.rfind('/') + 1) + "~copy" + std::to_string(pRandom % 10) + ".tmp";
  };
  options.lockTemporary = true;
  {
    ReplacingFile file(target, options);
    const std::string name = file.temporaryPath().substr(dir_.size() + 1);
    EXPECT_EQ(name.rfind("~copy", 0), 0u) << name;
    // Another holder cannot take the lock of a temporary being written.
    const int other = ::open(file.temporaryPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    file.write("new");
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFile, ShortFileIsNeverCommittedAndErrorsNameTheGivenText) {
  const std::string target = dir_ + "/short.bin";
  std::ofstream(target) << "old";
  ReplaceOptions options;
  options.expectedSize = 10;
  options.nameInErrors = "C:\\Suite\\short.bin";
  ReplacingFile file(target, options);
  file.write("abc");
  try {
    file.commit();
    FAIL() << "a short file was committed";
  } catch (const VixError& error) {
    EXPECT_EQ(error.number(), 75);
    EXPECT_NE(error.description().find("3 of 10 bytes: C:\\Suite\\short.bin"), std::string::npos)
        << error.description();
  }
  EXPECT_EQ(readFile(target), "old");
}

TEST_F(SafeFile, TemporaryWrittenByNameIsCommittedByNameWithTheTargetsMode) {
  const std::string target = dir_ + "/store.dat";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  ReplaceOptions options;
  options.temporaryName = [](const std::string& pTarget, uint64_t pRandom) {
    return pTarget + ".~" + std::to_string(pRandom % 1000000) + ".tmp";
  };
  options.sync = ReplaceOptions::Sync::none;
  ReplacingFile file(target, options);
  file.closeFile();
  EXPECT_EQ(file.fd(), -1);
  // Another writer replaces the temporary under its name.
  replaceFile(file.temporaryPath(), "new");
  file.commit();
  EXPECT_EQ(readFile(target), "new");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFile, WithoutReplacingTheFileOnlyTakesAFreeName) {
  const std::string target = dir_ + "/picture.jpg";
  ReplaceOptions options;
  options.replaceExisting = false;
  options.mode = 0644;
  {
    ReplacingFile file(target, options);
    file.write("first");
    file.commit();
  }
  EXPECT_EQ(readFile(target), "first");
  EXPECT_EQ(entries(), 1u);  // the temporary is gone
  {
    ReplacingFile file(target, options);
    file.write("second");
    EXPECT_EQ(errorNumberOf([&] { file.commit(); }), 58);
  }
  EXPECT_EQ(readFile(target), "first");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(SafeFile, PreparedFileIsWholeBesideTheTargetAndNamedOnlyByTheCommit) {
  const std::string target = dir_ + "/tool.exe";
  std::ofstream(target) << "old";
  const timespec accessed{1000000000, 0}, modified{1200000000, 500};
  const auto prepared = [&](const std::string& pBytes) {
    ReplaceOptions options;
    options.newFileMode = 0600;
    options.mode = 0751;
    options.times = modified;
    options.accessed = accessed;
    options.sync = ReplaceOptions::Sync::file;
    auto file = std::make_unique<ReplacingFile>(target, options);
    file->write(pBytes);
    file->prepare();
    return file;
  };

  // Prepared: the copy stands whole, with its mode and both times, under its temporary name.
  auto file = prepared("new");
  const std::string temporary = file->temporaryPath();
  struct stat st;  // asked before a read can move the access time
  ASSERT_EQ(stat(temporary.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(st.st_atim.tv_sec, accessed.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_sec, modified.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, modified.tv_nsec);
  EXPECT_EQ(readFile(temporary), "new");
  EXPECT_EQ(readFile(target), "old");
  file->commit();
  EXPECT_EQ(readFile(target), "new");
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(entries(), 1u);

  // Prepared and never committed: nothing is left and the target stays.
  file = prepared("newer");
  const std::string second = file->temporaryPath();
  EXPECT_TRUE(fs::exists(second));
  file.reset();
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(entries(), 1u);

  // A commit that cannot name the file reports the target; the copy goes with the object.
  file = prepared("lost");
  const std::string third = file->temporaryPath();
  fs::remove(target);
  fs::create_directory(target);
  fs::create_directory(target + "/inside");
  EXPECT_EQ(errorNumberOf([&] { file->commit(); }), err::kPathFileAccess);
  file.reset();
  EXPECT_FALSE(fs::exists(third));
  EXPECT_TRUE(fs::is_directory(target + "/inside"));
}
