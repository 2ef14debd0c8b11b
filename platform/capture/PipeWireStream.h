// The newest frame of one PipeWire video stream (a portal's screen cast), read on
// PipeWire's own thread: each new buffer replaces the one held, so that a reader copies the
// newest picture at once, without asking the producer.
//
// Shared-memory buffers only (what a compositor without a GPU sends, and what any producer
// falls back to when no DMA-BUF modifier is offered); the cursor's position comes from the
// buffers' cursor metadata where the producer sends it. A frame that does not fit its buffer
// is refused, never read; a callback that fails in any way fails the stream.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vix::capture {

// Where a frame's pixels lie in its buffer: the first row, and the distance between rows.
struct FrameLayout {
  size_t offset = 0;
  size_t stride = 0;
  bool operator==(const FrameLayout&) const = default;
};

class PipeWireStream {
 public:
  // Connects to the node pNode over the remote pFd (which this object takes over); a
  // negative pFd (a remote that could not be had) makes a stream that has failed.
  PipeWireStream(int pFd, uint32_t pNode);
  ~PipeWireStream();
  PipeWireStream(const PipeWireStream&) = delete;
  PipeWireStream& operator=(const PipeWireStream&) = delete;

  // False once the stream has failed or its producer has gone.
  bool alive() const;
  // True when the stream has not streamed for pBound: it never began, or it paused and did
  // not resume (a renegotiation of its size resumes at once).
  bool stalled(std::chrono::milliseconds pBound) const;
  // Waits up to pTimeoutMs for the first frame; false when none came or the stream ended.
  bool waitFirstFrame(int pTimeoutMs);
  // The newest frame into prOut (made its size, Format_RGB32, when it is not); false without one.
  bool copyNewest(QImage& prOut);
  // The cursor's position on the stream from the newest metadata that carried one.
  std::optional<QPoint> cursor() const;
  // The size of the stream's frames as last negotiated; empty before.
  QSize size() const;

  // Where a frame of pWidth x pHeight pixels of 4 bytes lies in a buffer of pMaxSize bytes
  // whose chunk puts its data at pOffset, pSize bytes long, rows pStride apart (0 for rows
  // without padding); nullopt when it does not fit: an empty buffer, a stride that is
  // negative or shorter than a row, rows beyond the chunk's data or beyond the buffer.
  static std::optional<FrameLayout> frameLayout(uint32_t pMaxSize, uint32_t pOffset, uint32_t pSize,
                                                int32_t pStride, int pWidth, int pHeight);

  // Turns a row of pixels of the video format pFormat (SPA_VIDEO_FORMAT_*) into 0xFFRRGGBB;
  // false for a format it does not know.
  static bool convertRow(uint32_t pFormat, const uint8_t* pSource, uint32_t* pTarget, int pWidth);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vix::capture
