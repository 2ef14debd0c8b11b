// What a PipeWire stream's state changes say about it: failed for good (an error, a
// disconnection), or quiet, not streaming since a given moment. A renegotiation of the
// stream's size pauses it briefly and is no failure; a pause that lasts is a stalled stream.
#pragma once

#include <pipewire/stream.h>

#include <chrono>

namespace vix::capture {

class StreamHealth {
 public:
  using Clock = std::chrono::steady_clock;

  // A stream that is connecting at pNow: quiet until it streams.
  explicit StreamHealth(Clock::time_point pNow) : quietSince_(pNow) {}

  void changed(pw_stream_state pState, Clock::time_point pNow) {
    if (pState == PW_STREAM_STATE_ERROR || pState == PW_STREAM_STATE_UNCONNECTED) failed_ = true;
    const bool streaming = pState == PW_STREAM_STATE_STREAMING;
    if (streaming_ && !streaming) quietSince_ = pNow;
    streaming_ = streaming;
  }
  void fail() { failed_ = true; }

  bool failed() const { return failed_; }
  // True when the stream has not streamed for pBound up to pNow: it never began, or it left
  // streaming and has not come back.
  bool stalled(Clock::duration pBound, Clock::time_point pNow) const {
    return !failed_ && !streaming_ && pNow - quietSince_ >= pBound;
  }

 private:
  bool failed_ = false;
  bool streaming_ = false;
  Clock::time_point quietSince_;
};

}  // namespace vix::capture
