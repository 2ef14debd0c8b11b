/*
 * Tests opening files, with or without creating them, without waiting on a FIFO, reading and
 * writing at offsets, and closing. Opens that fail give an empty descriptor and leave errno set;
 * closeFile takes the descriptor by move and gives 0 on success.
 */
#include "platform/os/File.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "platform/os/FileAttributes.h"
#include "testing/TestFiles.h"

using namespace vix;

namespace {

class OpenFile : public ::testing::Test {
 protected:
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  vix::testing::ScratchFolder scratch_{"osfile"};
};

}  // namespace

TEST_F(OpenFile, OpensOnlyWhatExistsUnlessAskedToCreate) {
  errno = 0;
  EXPECT_FALSE(os::openFile(at("missing"), os::FileAccess::read));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(os::openFile(at("missing"), os::FileAccess::readWrite));
  // Creating does not make a missing parent folder.
  EXPECT_FALSE(os::openFile(at("nofolder/file"), os::FileAccess::write, true));
  EXPECT_EQ(errno, ENOENT);

  os::UniqueFd made = os::openFile(at("made"), os::FileAccess::write, true, 0600);
  ASSERT_TRUE(made);
  EXPECT_EQ(os::pathStatus(at("made"))->permissions, 0600u);
  EXPECT_EQ(os::closeFile(std::move(made)), 0);
  // The moved-from descriptor is left empty.
  EXPECT_FALSE(made);
  EXPECT_EQ(os::closeFile(os::UniqueFd()), 0);  // nothing open, nothing to fail
}

TEST_F(OpenFile, ReadsAndWritesAtOffsetsWithoutMovingAnyPosition) {
  os::UniqueFd fd = os::openFile(at("data"), os::FileAccess::readWrite, true);
  ASSERT_TRUE(fd);
  // Writing at 6 first leaves bytes 0 to 5 unwritten until the next write fills them, giving 11
  // bytes in all.
  EXPECT_EQ(os::writeAt(fd.get(), "world", 5, 6), 5);
  EXPECT_EQ(os::writeAt(fd.get(), "hello ", 6, 0), 6);
  EXPECT_EQ(os::openFileStatus(fd.get())->size, 11);

  char buf[16] = {};
  EXPECT_EQ(os::readAt(fd.get(), buf, 5, 6), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  // Asking for 16 bytes at 0 gives the 11 there are.
  EXPECT_EQ(os::readAt(fd.get(), buf, sizeof buf, 0), 11);
  EXPECT_EQ(std::string(buf, 11), "hello world");
  EXPECT_EQ(os::readAt(fd.get(), buf, sizeof buf, 11), 0);  // the end

  os::UniqueFd reader = os::openFile(at("data"), os::FileAccess::read);
  ASSERT_TRUE(reader);
  errno = 0;
  // A descriptor opened only for reading refuses writes with EBADF, and one opened only for
  // writing refuses reads.
  EXPECT_EQ(os::writeAt(reader.get(), "x", 1, 0), -1);
  EXPECT_EQ(errno, EBADF);
  os::UniqueFd writer = os::openFile(at("data"), os::FileAccess::write);
  ASSERT_TRUE(writer);
  EXPECT_EQ(os::readAt(writer.get(), buf, 1, 0), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(OpenFile, OpenWithoutWaitingTakesAFifoWithoutAWriterAndTellsItFromAFile) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  // A blocking open for reading would wait here until someone opened the FIFO for writing.
  const os::UniqueFd fifo = os::openWithoutWaiting(at("fifo"), os::FileAccess::read);
  ASSERT_TRUE(fifo);
  const std::optional<os::PathStatus> st = os::openFileStatus(fifo.get());
  ASSERT_TRUE(st);
  EXPECT_FALSE(st->regular);
  EXPECT_FALSE(st->folder);

  std::ofstream(at("plain")) << "abc";
  // A plain file opens for writing the same way.
  const os::UniqueFd plain = os::openWithoutWaiting(at("plain"), os::FileAccess::write);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(os::openFileStatus(plain.get())->regular);

  errno = 0;
  EXPECT_FALSE(os::openWithoutWaiting(at("missing"), os::FileAccess::read));
  EXPECT_EQ(errno, ENOENT);
  // A folder cannot be opened for writing, giving EISDIR.
  EXPECT_FALSE(os::openWithoutWaiting(scratch_.path(), os::FileAccess::write));
  EXPECT_EQ(errno, EISDIR);
}
