// How a callback of ours is entered from a C library (PipeWire's thread): whatever the body
// throws ends here, and the failure handler marks its owner failed, so that no exception
// ever unwinds through the library's frames.
#pragma once

namespace vix::capture {

// Runs pBody; when it throws, runs pFailure instead of letting anything out. A failure
// handler that throws as well is swallowed: the owner then stays as pBody left it.
template <typename Body, typename Failure>
void guardedCallback(Body&& pBody, Failure&& pFailure) noexcept {
  try {
    pBody();
  } catch (...) {
    try {
      pFailure();
    } catch (...) {
    }
  }
}

}  // namespace vix::capture
