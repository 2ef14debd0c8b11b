// The network part of the core object, net(): HTTP (and HTTPS, FTP) downloads through the
// transfer layer (platform/transfer/Transfer.h), to a file or into memory, while the
// program's events run.
//
// Every download is bounded: the connect time (10 seconds, or the whole-transfer limit when
// that is shorter), the whole transfer (pSeconds; 0 gives 60 seconds) and the body size
// (pMaxBytes; 0 gives 256 MiB). An HTTP status of 400 and up, a refused redirect, a time-out
// or a larger body is a failure. A file is replaced only by a complete body: a failed download
// leaves the previous file as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Text.h"
#include "platform/transfer/Transfer.h"
#include "suite/core/Core.h"

namespace vix {

class CoreNetwork {
 public:
  // True when the body was fetched and stored as the file.
  bool downloadFile(const Text& pAddress, const Text& pFile, int64_t pMaxBytes = 0, double pSeconds = 0);
  // The body's bytes; empty on failure (lastResult tells why).
  std::string download(const Text& pAddress, int64_t pMaxBytes = 0, double pSeconds = 0);
  // The outcome of the last download of this part.
  const transfer::Result& lastResult() const { return last_; }

 private:
  transfer::Options hOptions(int64_t pMaxBytes, double pSeconds) const;
  transfer::Result last_;
};

}  // namespace vix
