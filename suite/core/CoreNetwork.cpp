#include "suite/core/CoreNetwork.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"

namespace vix {

namespace {

constexpr double kDefaultSeconds = 60;
constexpr int64_t kDefaultMaxBytes = int64_t(256) << 20;
constexpr std::chrono::milliseconds kConnectLimit{10000};

}  // namespace

CoreNetwork& Core::net() {
  static CoreNetwork part;
  return part;
}

transfer::Options CoreNetwork::hOptions(int64_t pMaxBytes, double pSeconds) const {
  transfer::Options options;
  const double seconds = pSeconds > 0 && std::isfinite(pSeconds) ? pSeconds : kDefaultSeconds;
  const auto whole = std::chrono::milliseconds(std::max<int64_t>(1, std::llround(seconds * 1000)));
  options.wholeWait = whole;
  options.connectTimeout = std::min(kConnectLimit, whole);
  options.lowSpeedTime = std::chrono::seconds(std::max<int64_t>(1, std::llround(std::ceil(seconds))));
  options.maxBodySize = pMaxBytes > 0 ? pMaxBytes : kDefaultMaxBytes;
  return options;
}

std::string CoreNetwork::download(const Text& pAddress, int64_t pMaxBytes, double pSeconds) {
  std::string body;
  last_ = transfer::fetchToMemory(toUtf8(pAddress), body, hOptions(pMaxBytes, pSeconds));
  if (!last_.ok()) body.clear();
  return body;
}

bool CoreNetwork::downloadFile(const Text& pAddress, const Text& pFile, int64_t pMaxBytes, double pSeconds) {
  std::string native;
  try {
    native = winpath::toNative(pFile);
  } catch (const VixError& e) {
    last_ = transfer::Result{transfer::Failure::Write, 0, 0, e.description()};
    return false;
  }
  try {
    // The body goes to a temporary file beside the target, which it replaces once complete.
    os::ReplacingFile file(native);
    last_ = transfer::fetchToFd(toUtf8(pAddress), file.fd(), hOptions(pMaxBytes, pSeconds));
    if (!last_.ok()) return false;
    file.commit();
    return true;
  } catch (const VixError& e) {
    last_ = transfer::Result{transfer::Failure::Write, last_.status, last_.received, e.description()};
    return false;
  }
}

}  // namespace vix
