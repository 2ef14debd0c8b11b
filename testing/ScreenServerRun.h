// LumScreenServer as a process for the tests: a free port of 127.0.0.1 for its web server and
// one started program, watched with a bound on every wait and killed if it outlives its test.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/Pump.h"
#include "platform/runtime/Text.h"
#include "platform/winpath/ProcessStart.h"
#include "testing/ChildProcess.h"

namespace vix::testing {

// A port of 127.0.0.1 that was free a moment ago; 0 when none could be had.
inline uint16_t freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// True when something accepts connections on the port of 127.0.0.1.
inline bool listening(uint16_t pPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(pPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// pFolder made a program folder LumScreenServer can run in: WebInit and gfx as the build
// places them beside the program.
inline void makeProgramFolder(const std::string& pFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(pFolder);
  for (const char* name : {"WebInit", "gfx"})
    fs::copy(std::string(VIX_BIN_DIR) + "/" + name, pFolder + "/" + name, fs::copy_options::recursive);
}

// One started program (pProgram: its native path) in pFolder, its current folder.
class ScreenServerProcess {
 public:
  static constexpr auto kBound = std::chrono::milliseconds(30000);

  ScreenServerProcess(const std::string& pProgram, const std::vector<Text>& pArguments,
                      const std::string& pFolder)
      : child_(pProgram, options(pArguments, pFolder)) {}

  pid_t pid() const { return child_.pid(); }
  bool ended() { return child_.ended(); }
  // True when the program ended within the bound.
  bool waitForEnd(std::chrono::milliseconds pBound = kBound) { return child_.waitForEnd(pBound); }
  // The exit code, 128 + n for signal n; -1 while it runs.
  int exitCode() const { return child_.exitCode(); }
  void terminate() { child_.terminate(); }
  // SIGTERM runs the program's orderly end; one still running after pBound is killed (124).
  // The exit code.
  int stop(std::chrono::milliseconds pBound = std::chrono::seconds(10)) { return child_.stop(pBound); }

 private:
  static ChildProcess::Options options(const std::vector<Text>& pArguments, const std::string& pFolder) {
    ChildProcess::Options o;
    for (const Text& a : pArguments) o.arguments.push_back(toUtf8(a));
    o.folder = pFolder;
    return o;
  }
  ChildProcess child_;
};

}  // namespace vix::testing
