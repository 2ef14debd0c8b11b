// The image production of the server's capture tick (SERVER's SCREENSHOT): per output mode
// the logo, the black picture, the captured monitor with its cursor marker and scaling, the
// frozen image, a client's upload or another server's live image, as the next current image.
//
// Each tick reads cServer's ServerSettings (ServerSettings.h) by const reference and cServer
// takes the returned bytes as its new vShotJPEG. What the production keeps between ticks
// (busy and once flags, the image object, the client image last read) lives here, as long as
// the server.
//
// Decisions of this implementation:
// - The capture surface is this object's own, sized to the monitor at the first capture and
//   again only when the monitor's size changes; the screen is copied into it in one block.
// - "Gfx\24bit.bmp" is painted into the surface once, as the first picture it holds; a
//   missing file changes nothing, as the surface always has 32 bits a pixel.
// - A capture, encoding or read that fails keeps the previous image; a capture that could not
//   see the screen also keeps the reason (captureFailure) for the status line.
// - The client image is read again when its path or its file time (to the second) differs
//   from the one read last; a file that could not be read is tried again next tick.
// - A width that scaling and the cut to a multiple of 8 would bring below 8 pixels is not
//   cut; width and height stay at least 1.
// - The mirror download is bounded and never asks this program's own server (see
//   ShotMirror.h).
#pragma once

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Text.h"
#include "screenserver/shot/ServerSettings.h"
#include "screenserver/shot/ShotScreen.h"
#include "suite/core/CoreMonitor.h"
#include "suite/vixdraw/DrawImage.h"

namespace vix::screenserver {

// The captured size after the quality's scaling.
struct ShotSize {
  int32_t width = 0;
  int32_t height = 0;
  bool resized = false;
};

class ServerShot {
 public:
  static constexpr int kJpegQuality = 90;

  // The desktop's screen (DesktopShotScreen) unless a test hands in its own.
  explicit ServerShot(std::unique_ptr<ShotScreen> pScreen = nullptr);
  ~ServerShot();
  ServerShot(const ServerShot&) = delete;
  ServerShot& operator=(const ServerShot&) = delete;

  // The new current image for pSettings.MODE; pSettings.vShotJPEG when the mode keeps it or
  // the production fails. A call while one is running (events let through during a
  // download) returns the current image at once.
  std::string SCREENSHOT(const ServerSettings& pSettings);

  bool busy() const { return busy_; }

  // The size an image of pWidth x pHeight is scaled to at the quality 0, 1 or 2.
  static ShotSize scaledSize(int32_t pWidth, int32_t pHeight, int32_t pQuality);
  // Where the marker goes on the monitor's picture: the mouse position relative to the
  // monitor, when it lies on the monitor's rectangle, its edges included.
  static std::optional<QPoint> markerPosition(const CoreMonitor& pMonitor, int32_t pMouseX, int32_t pMouseY);
  // The red ring of radius 20 with its four strokes from 30 to 10 pixels out, width 4.
  static void drawCursorMarker(QImage& prImage, QPoint pCentre);

  // The client image's file for a MODECLIENT.
  static Text clientFile(const Text& pWebRoot, const Text& pClient);

  // Why the last capture of the screen failed, in German; empty after a good one and
  // before any. Output modes that capture nothing leave it as it stands.
  const Text& captureFailure() const { return captureFailure_; }
  // Why the captures come from single screenshots in place of the screen cast, in German;
  // empty while they come the way chosen.
  const Text& captureNotice() const { return captureNotice_; }

  // The surface of the last capture (capture plus marker), for the tests.
  const QImage& surface() const { return surface_; }

 private:
  void hPrepareOnce(const Text& pRoot);
  std::optional<std::string> hCapture(const ServerSettings& pSettings);
  std::optional<std::string> hClientImage(const ServerSettings& pSettings);
  std::optional<std::string> hMirror(const ServerSettings& pSettings);

  std::unique_ptr<ShotScreen> screen_;
  bool busy_ = false;
  bool once_ = false;
  std::unique_ptr<DrawImage> image_;
  QImage surface_;
  Text captureFailure_;
  Text captureNotice_;
  Text clientPath_;
  double clientTime_ = 0;
};

}  // namespace vix::screenserver
