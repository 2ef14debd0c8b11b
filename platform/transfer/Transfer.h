// HTTP, HTTPS and FTP downloads through libcurl's multi interface, run while the program's
// events are pumped: bounded in connect time, stall time and whole wait, only the schemes the
// options allow for the address and for every redirect (at most http, https and ftp; never
// file: or any other), a bounded number of redirects, a capped body, certificates always
// verified, HTTP 400 and up a failure.
// Proxies come from the usual environment variables (http_proxy, https_proxy, no_proxy, ...).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vix::transfer {

enum class State { Connecting, Receiving, Complete, Failed };

struct Progress {
  State state;
  int64_t received;  // body bytes so far
  int64_t expected;  // announced body length, -1 when unknown
};
// Called at the start, for every piece of the body and about once a second while
// nothing arrives; false cancels the transfer.
using ProgressHandler = std::function<bool(const Progress&)>;

struct Options {
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(15)};
  // A transfer slower than lowSpeedBytes per second for lowSpeedTime has stalled.
  long lowSpeedBytes = 1;
  std::chrono::seconds lowSpeedTime{30};
  // A transfer during which no body byte arrives for this long (counted from its start, then
  // from each piece) has stalled; zero: no such bound. Unlike the speed bound it is exact:
  // bytes received just before the silence do not lengthen it.
  std::chrono::milliseconds idleTimeout{0};
  // The bound on the whole wait, however the peer behaves.
  std::chrono::milliseconds wholeWait{std::chrono::minutes(30)};
  // Bodies larger than this fail; the default is the largest size a file object can report.
  int64_t maxBodySize = INT32_MAX;
  // More redirects than this fail the transfer as Refused; 0 follows none.
  long maxRedirects = 10;
  // The schemes the address may have, and those every redirect may lead to: lower-case names
  // of http, https and ftp separated by commas; other names are ignored, and none left
  // allows nothing. A transfer that must stay on HTTPS gives "https" for the redirects. Both
  // are checked once more where the body begins, so no reply from elsewhere reaches the sink.
  std::string schemes = "http,https,ftp";
  std::string redirectSchemes = "http,https,ftp";
  // Trusted in addition to the system's certificate authorities (PEM). Verification of
  // the peer and of its host name is never switched off.
  std::string extraCaFile;
  // Credentials for the server; sent only when the user name is not empty.
  std::string userName;
  std::string password;
  // Further request header lines ("Accept-Encoding: identity").
  std::vector<std::string> headers;
  // A status of 400 and up still fails the transfer, but its body reaches the receiver first,
  // for callers that read the server's error page.
  bool keepErrorBody = false;
  ProgressHandler progress;
};

enum class Failure {
  None,
  BadAddress,   // malformed address
  Refused,      // a scheme not allowed, also as a redirect target, or too many redirects
  Connect,      // name not resolved, connection refused
  Timeout,      // connect time, stall, idle time or the whole wait exceeded
  Certificate,  // the peer's certificate or host name did not verify
  Server,       // HTTP status 400 or above, an FTP file missing or refused
  TooLarge,     // the body exceeds maxBodySize
  Write,        // the receiver could not take the body
  Cancelled,    // the progress handler asked to stop
  Other,
};

struct Result {
  Failure failure = Failure::None;
  long status = 0;  // the last HTTP status or FTP reply code
  int64_t received = 0;
  // English, for diagnostics; libcurl's own text where it has none better (a header line past
  // libcurl's limit of 100 KB, which it calls "Out of memory", is named as such).
  std::string message;
  bool ok() const { return failure == Failure::None; }
};

// Receives the body piece by piece; false stops the transfer as a write failure.
using Sink = std::function<bool(std::string_view)>;

Result fetch(const std::string& url, const Sink& sink, const Options& options = {});
// The body into `body`, which is emptied first and holds what arrived even on failure.
Result fetchToMemory(const std::string& url, std::string& body, const Options& options = {});
// The body written at the descriptor's position, byte for byte.
Result fetchToFd(const std::string& url, int fd, const Options& options = {});

}  // namespace vix::transfer
