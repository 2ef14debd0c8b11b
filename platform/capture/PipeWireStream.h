// The newest frame of one PipeWire video stream (a portal's screen cast), read on
// PipeWire's own thread: each new buffer replaces the one held, so that a reader copies the
// newest picture at once, without asking the producer.
//
// Shared-memory buffers only (what a compositor without a GPU sends, and what any producer
// falls back to when no DMA-BUF modifier is offered); the cursor's position comes from the
// buffers' cursor metadata where the producer sends it.
#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>

namespace vix::capture {

class PipeWireStream {
 public:
  // Connects to the node pNode over the remote pFd (which this object takes over).
  PipeWireStream(int pFd, uint32_t pNode);
  ~PipeWireStream();
  PipeWireStream(const PipeWireStream&) = delete;
  PipeWireStream& operator=(const PipeWireStream&) = delete;

  // False once the stream has failed or its producer has gone.
  bool alive() const;
  // Waits up to pTimeoutMs for the first frame; false when none came or the stream ended.
  bool waitFirstFrame(int pTimeoutMs);
  // The newest frame into prOut (made its size, Format_RGB32, when it is not); false without one.
  bool copyNewest(QImage& prOut);
  // The cursor's position on the stream from the newest metadata that carried one.
  std::optional<QPoint> cursor() const;

  // Turns a row of pixels of the video format pFormat (SPA_VIDEO_FORMAT_*) into 0xFFRRGGBB;
  // false for a format it does not know.
  static bool convertRow(uint32_t pFormat, const uint8_t* pSource, uint32_t* pTarget, int pWidth);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vix::capture
