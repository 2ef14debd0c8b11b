/*
 * Uses AF_UNIX stream sockets opened non-blocking. connectTo builds the address and makes one
 * connect attempt, which connectLocalSocket and localSocketAnswers read differently. sendWithin
 * writes through a connection under a deadline, and removeSocketFile clears a leftover socket
 * name.
 */
#include "platform/os/LocalSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vix::os {

namespace {

// The outcome of one connect: the socket, kept open so connectLocalSocket can hand it on,
// connect's return value and its errno.
struct Attempt {
  UniqueFd socket;
  int result = -1;
  int error = 0;
};

Attempt connectTo(const std::string& pPath) {
  Attempt attempt;
  sockaddr_un address{};
  // A longer path would not fit sun_path with its terminator; the attempt then has no socket and a
  // result of -1.
  if (pPath.empty() || pPath.size() > maxLocalSocketPath()) return attempt;
  address.sun_family = AF_UNIX;
  // The terminating NUL is copied too, and the length check leaves room for it.
  std::memcpy(address.sun_path, pPath.c_str(), pPath.size() + 1);
  attempt.socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!attempt.socket) return attempt;
  attempt.result =
      ::connect(attempt.socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  attempt.error = attempt.result == 0 ? 0 : errno;
  return attempt;
}

}  // namespace

size_t maxLocalSocketPath() {
  // One byte of sun_path is kept for the NUL; Linux's 108-byte sun_path gives 107.
  return sizeof(sockaddr_un{}.sun_path) - 1;
}

UniqueFd connectLocalSocket(const std::string& pPath) {
  Attempt attempt = connectTo(pPath);
  return attempt.result == 0 ? std::move(attempt.socket) : UniqueFd();
}

bool localSocketAnswers(const std::string& pPath) {
  const Attempt attempt = connectTo(pPath);
  // EAGAIN from a non-blocking Unix connect means the listener's queue is full, which still shows
  // that a listener is there.
  return attempt.socket && (attempt.result == 0 || attempt.error == EAGAIN);
}

bool sendWithin(int pFd, std::string_view pBytes, std::chrono::milliseconds pBound) {
  // One deadline covers the whole write, so several partial sends share pBound rather than each
  // getting all of it.
  const auto end = std::chrono::steady_clock::now() + pBound;
  size_t sent = 0;
  while (sent < pBytes.size()) {
    // MSG_DONTWAIT keeps each send from blocking even on a blocking descriptor; MSG_NOSIGNAL turns
    // a closed peer into an EPIPE error.
    const ssize_t n = ::send(pFd, pBytes.data() + sent, pBytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() > 0) {
        pollfd wait{pFd, POLLOUT, 0};
        ::poll(&wait, 1, static_cast<int>(left.count()));
        continue;
      }
    }
    // Reached on a zero-byte send, on any other error, or once the deadline has passed.
    break;
  }
  return sent == pBytes.size();
}

bool removeSocketFile(const std::string& pPath) {
  struct stat info {};
  // A name that cannot be looked at counts as already gone.
  if (::lstat(pPath.c_str(), &info) != 0) return true;
  if (!S_ISSOCK(info.st_mode)) return false;
  ::unlink(pPath.c_str());
  return true;
}

}  // namespace vix::os
