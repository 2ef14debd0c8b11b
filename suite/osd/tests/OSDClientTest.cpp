// The client without a working engine: every message is dropped and the call returns.
#include "suite/osd/OSDClient.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "suite/osd/OSDMessage.h"
#include "suite/osd/OSDRuntime.h"
#include "suite/osd/tests/OSDTestSupport.h"

using namespace vix;
using namespace vix::testing;

namespace {

// A bound Unix socket at the path; listening when pListen, else closed again at once, which
// leaves a socket file nobody answers on.
int socketAt(const std::string& pPath, bool pListen) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, pPath.c_str(), sizeof address.sun_path - 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  if (pListen) {
    EXPECT_EQ(::listen(s, 4), 0);
    return s;
  }
  ::close(s);
  return -1;
}

std::unique_ptr<cls_PropertyList> message(const Text& pText) {
  auto list = std::make_unique<cls_PropertyList>();
  list->value(osdmessage::kCommand, Variant(), Variant(Text(u"SHOW")));
  list->value(osdmessage::kText, Variant(), Variant(pText));
  return list;
}

}  // namespace

TEST(OSDRuntime, SocketLiesInTheSessionsRuntimeFolder) {
  RuntimeFolderScope runtime;
  EXPECT_EQ(osdRuntimeFolder(), runtime.path());
  EXPECT_EQ(osdSocketPath(), runtime.socket());
}

TEST(OSDClient, DropsEveryMessageWithoutAnEngine) {
  enum class Place { nothing, staleSocket, plainFile };
  const struct {
    const char* name;
    Place place;
  } cases[] = {{"no socket", Place::nothing},
               {"socket of an ended engine", Place::staleSocket},
               {"a plain file", Place::plainFile}};
  for (const auto& c : cases) {
    RuntimeFolderScope runtime;
    if (c.place == Place::staleSocket) socketAt(runtime.socket(), false);
    if (c.place == Place::plainFile) std::ofstream(runtime.socket()) << "x";
    OSDClient client;
    EXPECT_FALSE(client.send(*message(u"Hallo"))) << c.name;
    EXPECT_FALSE(client.notice(1, true, 30)) << c.name;
    EXPECT_FALSE(client.notice(1, false, -1)) << c.name;
    client.close();
  }
}

TEST(OSDClient, UnknownKindSendsNothing) {
  RuntimeFolderScope runtime;
  const int listener = socketAt(runtime.socket(), true);
  OSDClient client;
  EXPECT_FALSE(client.notice(7, true, 5));
  // Nothing was even connected for it.
  pollfd wait{listener, POLLIN, 0};
  EXPECT_EQ(::poll(&wait, 1, 0), 0);
  EXPECT_TRUE(client.notice(2));
  ::close(listener);
}

// An engine that takes the connection but never reads: a small message fits into the
// socket's buffer, one larger than the buffer is given up after a short bound.
TEST(OSDClient, EngineThatNeverReadsDoesNotBlock) {
  RuntimeFolderScope runtime;
  const int listener = socketAt(runtime.socket(), true);
  OSDClient client;
  EXPECT_TRUE(client.send(*message(u"kurz")));
  EXPECT_FALSE(client.send(*message(Text(600000, u'x'))));
  EXPECT_FALSE(client.send(*message(Text(osdmessage::kMaxFrame, u'x')))) << "longer than any engine takes";
  client.close();
  ::close(listener);
}
