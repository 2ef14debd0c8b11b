/*
 * Exercises the local-socket helpers against real Unix-domain stream sockets in a per-test scratch
 * folder. A listener is built directly with socket, bind and listen, clients go through
 * connectLocalSocket, and accepted peers are read with plain system calls. The cases set apart a
 * path with nobody behind it, a listener whose queue is full, a peer that stops reading or has
 * closed, and socket files versus ordinary files for removal.
 */
#include "platform/os/LocalSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "platform/os/FileStatus.h"
#include "testing/TestFiles.h"

using vix::os::UniqueFd;

namespace {

// A listening socket of the test's own at `pPath`.
UniqueFd listenAt(const std::string& pPath, int pBacklog) {
  // Any failing step returns an empty descriptor, so callers only need to test the result.
  UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, pPath.c_str(), pPath.size() + 1);
  if (!s || ::bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s.get(), pBacklog) != 0) {
    return UniqueFd();
  }
  return s;
}

class LocalSocket : public ::testing::Test {
 protected:
  std::string at(const std::string& pName) const { return scratch_.at(pName); }
  vix::testing::ScratchFolder scratch_{"localsocket"};
};

}  // namespace

TEST_F(LocalSocket, ConnectsOnlyWhereSomebodyListens) {
  EXPECT_FALSE(vix::os::connectLocalSocket(at("missing")));
  EXPECT_FALSE(vix::os::localSocketAnswers(at("missing")));
  EXPECT_FALSE(vix::os::connectLocalSocket(""));
  // The five characters of prefix added to the maximum length put the path over the limit,
  // whatever that maximum is.
  const std::string tooLong = "/tmp/" + std::string(vix::os::maxLocalSocketPath(), 'x');
  EXPECT_FALSE(vix::os::connectLocalSocket(tooLong));
  EXPECT_FALSE(vix::os::localSocketAnswers(tooLong));

  const UniqueFd server = listenAt(at("s"), 4);
  ASSERT_TRUE(server);
  const UniqueFd client = vix::os::connectLocalSocket(at("s"));
  ASSERT_TRUE(client);
  ASSERT_TRUE(vix::os::sendWithin(client.get(), "hello", std::chrono::milliseconds(100)));
  // The connection and its five bytes wait in the listener's queue, so the send finishes before
  // anything is accepted.
  const UniqueFd accepted(::accept4(server.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(accepted);
  // The buffer is zero-filled and longer than the message, so the five bytes read are followed by
  // a terminator for the string comparison.
  char bytes[8] = {};
  EXPECT_EQ(::read(accepted.get(), bytes, sizeof bytes), 5);
  EXPECT_STREQ(bytes, "hello");
  EXPECT_TRUE(vix::os::localSocketAnswers(at("s")));
}

// A service whose queue is full takes no connection, yet it is there.
TEST_F(LocalSocket, FullQueueAnswersButTakesNoConnection) {
  // Backlog 0 keeps the queue as short as the system allows. The loop stops at the first refused
  // connection, and the assertion below proves one was refused before 16 tries rather than connect
  // waiting.
  const UniqueFd server = listenAt(at("s"), 0);
  ASSERT_TRUE(server);
  std::vector<UniqueFd> queued;
  for (int i = 0; i < 16; ++i) {
    UniqueFd c = vix::os::connectLocalSocket(at("s"));
    if (!c) break;
    queued.push_back(std::move(c));
  }
  ASSERT_LT(queued.size(), 16u);
  EXPECT_FALSE(vix::os::connectLocalSocket(at("s")));
  // The refused connection together with this answer tells a busy listener from a missing one.
  EXPECT_TRUE(vix::os::localSocketAnswers(at("s")));
}

// A peer that reads nothing makes the write give up after its bound, one that has gone at once.
TEST_F(LocalSocket, SendGivesUpAtTheBoundOrAGonePeer) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  UniqueFd mine(pair[0]);
  UniqueFd peer(pair[1]);
  // 16 << 20 = 16,777,216 bytes is more than an unread socket pair buffers, so the send cannot
  // finish within 50 ms.
  const std::string big(16 << 20, 'x');
  EXPECT_FALSE(vix::os::sendWithin(mine.get(), big, std::chrono::milliseconds(50)));
  peer.reset();
  // With the other end closed, even one byte fails although the bound is a full second.
  EXPECT_FALSE(vix::os::sendWithin(mine.get(), "x", std::chrono::milliseconds(1000)));
}

TEST_F(LocalSocket, OnlySocketFilesAreRemoved) {
  { const UniqueFd server = listenAt(at("s"), 1); }
  // Closing the listener leaves its socket file on disk.
  ASSERT_TRUE(vix::os::exists(at("s")));
  EXPECT_TRUE(vix::os::removeSocketFile(at("s")));
  EXPECT_FALSE(vix::os::exists(at("s")));
  // Removing a name that is already gone still reports success.
  EXPECT_TRUE(vix::os::removeSocketFile(at("s")));
  std::ofstream(at("file")) << "x";
  EXPECT_FALSE(vix::os::removeSocketFile(at("file")));
  EXPECT_TRUE(vix::os::exists(at("file")));
}
