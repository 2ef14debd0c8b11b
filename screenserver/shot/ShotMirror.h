// The mirror of another server's live image (output mode 5): its address read as host and
// port, the test whether it names this program's own web server, and the bounded download.
//
// Decisions of this implementation:
// - The program answers requests on the same thread that downloads, so a download from its
//   own web server could only wait; an address that names it (a loopback or own interface
//   address, "localhost" or the computer's name, with the server's port) is never fetched.
// - The download may take 2 seconds in all, a stalled or slow peer included; the capture
//   tick must not stand still behind a server that is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/Text.h"

namespace vix::screenserver {

class ShotMirror {
 public:
  static constexpr double kSeconds = 2;

  // "host", "host:port" or "[v6]:port"; port 80 when none is given.
  struct Address {
    Text host;
    int32_t port = 80;
    bool valid = false;  // a port that is no number from 1 to 65535 makes it invalid
  };
  static Address parse(const Text& pAddress);

  // True when pAddress names this program's web server listening on pServerPort (0: none).
  static bool namesThisServer(const Text& pAddress, int32_t pServerPort);

  // "http://" & address & "/screenserver/screenshot.jpg" downloaded into pFile (replaced
  // only by a complete body); the bytes of the stored file, nothing when not fetched.
  static std::optional<std::string> fetch(const Text& pAddress, const Text& pFile);
};

}  // namespace vix::screenserver
