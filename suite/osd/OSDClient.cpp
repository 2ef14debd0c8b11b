#include "suite/osd/OSDClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "suite/osd/OSDMessage.h"
#include "suite/osd/OSDRuntime.h"

namespace vix {

namespace {

// How long a message may wait for room in the socket before it is dropped.
constexpr auto kWriteBound = std::chrono::milliseconds(200);

}  // namespace

OSDClient& OSDCLIENT() {
  static OSDClient client;
  return client;
}

OSDClient::~OSDClient() {
  CLOSE();
}

void OSDClient::CLOSE() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

bool OSDClient::hConnect() {
  const std::string path = osdSocketPath();
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  // A Unix socket connects at once or not at all (EAGAIN: the engine's queue is full).
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return false;
  }
  socket_ = s;
  return true;
}

bool OSDClient::hWrite(const std::string& pFrame) {
  const auto end = std::chrono::steady_clock::now() + kWriteBound;
  size_t sent = 0;
  while (sent < pFrame.size()) {
    const ssize_t n =
        ::send(socket_, pFrame.data() + sent, pFrame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() > 0) {
        pollfd wait{socket_, POLLOUT, 0};
        ::poll(&wait, 1, static_cast<int>(left.count()));
        continue;
      }
    }
    break;
  }
  if (sent == pFrame.size()) return true;
  // Part of a frame on the connection would spoil the next one: the engine drops what an
  // ended connection left unfinished.
  CLOSE();
  return false;
}

bool OSDClient::SEND(cls_PropertyList& pMessage) {
  const std::string frame = osdFrame(pMessage);
  if (frame.size() > osdmessage::kMaxFrame) return false;
  const bool reused = socket_ >= 0;
  if (!reused && !hConnect()) return false;
  if (hWrite(frame)) return true;
  // The engine may have ended since the last message; a new engine gets one more try.
  if (reused && hConnect()) return hWrite(frame);
  return false;
}

bool OSDClient::NOTICE(int32_t pKind, bool pShown, int32_t pSeconds, int32_t /*pOptions*/) {
  const OSDNoticeKind* kind = osdNoticeKind(pKind);
  if (!kind) return false;
  cls_PropertyList message;
  message.value(osdmessage::kKind, Variant(), Variant(pKind));
  if (pShown) {
    message.value(osdmessage::kCommand, Variant(), Variant(Text(osdmessage::kShow)));
    message.value(osdmessage::kText, Variant(), Variant(Text(kind->text)));
    message.value(osdmessage::kSeconds, Variant(), Variant(pSeconds < 0 ? kind->defaultSeconds : pSeconds));
  } else {
    message.value(osdmessage::kCommand, Variant(), Variant(Text(osdmessage::kHide)));
  }
  return SEND(message);
}

}  // namespace vix
