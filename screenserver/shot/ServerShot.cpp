/*
 * Produces the JPEG bytes for each capture tick, chosen by the output mode in ServerSettings.
 * SCREENSHOT returns either a new image or the settings' vShotJPEG unchanged, so a mode with
 * nothing new keeps the last picture. Mode 2 captures the monitor into a reused surface, marks the
 * mouse, scales by quality and encodes; mode 4 rereads a client's file only when it changed; mode
 * 5 fetches from a mirror. busy_ makes an overlapping call return at once.
 */
#include "screenserver/shot/ServerShot.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Trap.h"
#include "screenserver/shot/ShotMirror.h"
#include "suite/core/Core.h"
#include "suite/core/CoreFiles.h"
#include "suite/vixdraw/VixDraw.h"

namespace vix::screenserver {

namespace {

constexpr int kMarkerRadius = 20;
constexpr int kStrokeOuter = 30;
constexpr int kStrokeInner = 10;
constexpr int kMarkerLine = 4;

int32_t wholeHalfEven(double pValue) {
  return static_cast<int32_t>(roundHalfEven(pValue));
}

// Clears the busy flag on every way out.
class BusyGuard {
 public:
  explicit BusyGuard(bool& prFlag) : flag_(prFlag) { flag_ = true; }
  ~BusyGuard() { flag_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// A null screen is replaced by the desktop screen, so screen_ is never null.
ServerShot::ServerShot(std::unique_ptr<ShotScreen> pScreen)
    : screen_(pScreen ? std::move(pScreen) : std::make_unique<DesktopShotScreen>()) {}

ServerShot::~ServerShot() = default;

ShotSize ServerShot::scaledSize(int32_t pWidth, int32_t pHeight, int32_t pQuality) {
  int32_t width = pWidth;
  // Quality 0 halves the width and 1 takes three quarters; any other value keeps the size. For
  // example, 1366 × 768 at quality 1 gives 1024.5, which rounds to 1024, already a multiple of 8,
  // and the height 768 × 1024 / 1366 ≈ 575.7 rounds to 576.
  if (pQuality == 0) width = wholeHalfEven(pWidth * 0.5);
  if (pQuality == 1) width = wholeHalfEven(pWidth * 0.75);
  if (width == pWidth || pWidth <= 0) return {pWidth, pHeight, false};
  // The cut to a multiple of 8 would leave nothing of a very narrow capture.
  if (width / 8 * 8 >= 8) width = width / 8 * 8;
  // A width of 10 at quality 0 gives 5, which the cut would make 0, so 5 is kept. Both sides stay
  // at least 1.
  width = std::max(width, 1);
  const int32_t height = std::max(wholeHalfEven(double(pHeight) * width / pWidth), 1);
  if (width == pWidth && height == pHeight) return {pWidth, pHeight, false};
  return {width, height, true};
}

std::optional<QPoint> ServerShot::markerPosition(const CoreMonitor& pMonitor, int32_t pMouseX,
                                                 int32_t pMouseY) {
  // Works on a copy, so switching it to pixels leaves the caller's monitor in its own unit.
  CoreMonitor monitor = pMonitor;
  monitor.unit(kUnitPixels);
  const double left = monitor.left();
  const double top = monitor.top();
  // The bounds are inclusive, and the result is relative to the monitor: left 1920, top 0 and the
  // mouse at (2000, 100) give (80, 100).
  if (pMouseX < left || pMouseX > monitor.right() || pMouseY < top || pMouseY > monitor.bottom()) {
    return std::nullopt;
  }
  return QPoint(pMouseX - wholeHalfEven(left), pMouseY - wholeHalfEven(top));
}

void ServerShot::drawCursorMarker(QImage& prImage, QPoint pCentre) {
  if (prImage.isNull()) return;
  QPainter painter(&prImage);
  QPen pen(QColor(255, 0, 0), kMarkerLine);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const int x = pCentre.x();
  const int y = pCentre.y();
  // A red ring of radius 20 with four strokes running 10 to 30 px out from the centre, leaving the
  // middle open.
  painter.drawEllipse(QPoint(x, y), kMarkerRadius, kMarkerRadius);
  painter.drawLine(x - kStrokeOuter, y, x - kStrokeInner, y);
  painter.drawLine(x + kStrokeOuter, y, x + kStrokeInner, y);
  painter.drawLine(x, y - kStrokeOuter, x, y - kStrokeInner);
  painter.drawLine(x, y + kStrokeOuter, x, y + kStrokeInner);
}

Text ServerShot::clientFile(const Text& pWebRoot, const Text& pClient) {
  return pWebRoot + u"ScreenServer\\Clients\\" + pClient + u".jpg";
}

std::string ServerShot::SCREENSHOT(const ServerSettings& pSettings) {
  // A call that overlaps a running one returns the current image unchanged. The guard clears busy_
  // on every return.
  if (busy_) return pSettings.vShotJPEG;
  BusyGuard guard(busy_);
  hPrepareOnce(pSettings.vRoot);

  std::optional<std::string> next;
  switch (pSettings.mode) {
    case 0:
      next = std::string(pSettings.vLogoJPEG);
      break;
    case 1:
      next = std::string(pSettings.vBlackoutJPEG);
      break;
    case 2:
      next = hCapture(pSettings);
      break;
    case 4:
      next = hClientImage(pSettings);
      break;
    case 5:
      next = hMirror(pSettings);
      break;
    default:  // 3 (pause), 6 (test pattern) and anything else keep the image
      break;
  }
  // An empty optional means nothing new, so the caller gets the current image back.
  return next ? std::move(*next) : pSettings.vShotJPEG;
}

void ServerShot::hPrepareOnce(const Text& pRoot) {
  if (once_) return;
  // once_ is set before loading, so a missing bitmap is not retried and surface_ stays as it was.
  once_ = true;
  DrawImage bitmap;
  if (!bitmap.load(pRoot + u"Gfx\\24bit.bmp")) return;
  surface_ = bitmap.image().convertToFormat(QImage::Format_RGB32);
}

std::optional<std::string> ServerShot::hCapture(const ServerSettings& pSettings) {
  // With no desktop or no monitor the current image is kept. The monitor is the settings' shared
  // object and is left in pixels.
  if (screen_->desktop() == 0 || !pSettings.vMon) return std::nullopt;
  CoreMonitor& monitor = *pSettings.vMon;
  monitor.unit(kUnitPixels);
  const int32_t width = wholeHalfEven(monitor.width());
  const int32_t height = wholeHalfEven(monitor.height());
  const int32_t left = wholeHalfEven(monitor.left());
  const int32_t top = wholeHalfEven(monitor.top());

  if (!image_) image_ = vixDraw().factory().image();
  // The image object shares the last surface; let go of it so the copy reuses the memory.
  image_->take(QImage());
  const bool seen = screen_->capture(left, top, width, height, surface_);
  // The notice is taken on every attempt and the failure text only on a failed one; the next
  // success clears the failure text.
  captureNotice_ = screen_->notice();
  if (!seen) {
    captureFailure_ = screen_->failure();
    return std::nullopt;
  }
  captureFailure_.clear();

  // The marker is drawn into surface_ before the image takes it, so the JPEG carries it.
  if (pSettings.vCursor) {
    const int32_t mouseX = screen_->mouseX();
    const int32_t mouseY = screen_->mouseY();
    if (const std::optional<QPoint> at = markerPosition(monitor, mouseX, mouseY))
      drawCursorMarker(surface_, *at);
  }

  image_->take(surface_);
  const ShotSize size = scaledSize(image_->width(), image_->height(), pSettings.vQuality);
  try {
    // A VixError from resizing drops this frame and keeps the current image.
    if (size.resized) image_->resize(size.width, size.height, true);
  } catch (const VixError&) {
    return std::nullopt;
  }

  if (!pSettings.noWeb) {
    std::string jpeg = image_->jpeg(kJpegQuality);
    if (jpeg.empty()) return std::nullopt;
    return jpeg;
  }
  // Without our own web server the picture goes to the web folder for another one; what
  // fails there leaves the previous file.
  trap("screenserver", [&] {
    const Text folder = pSettings.vWebRoot + u"screenserver\\";
    core().files().makeDir(folder);
    image_->saveJpeg(folder + u"screenshot.jpg", kJpegQuality);
  });
  return std::nullopt;
}

std::optional<std::string> ServerShot::hClientImage(const ServerSettings& pSettings) {
  const Text file = clientFile(pSettings.vWebRoot, pSettings.MODECLIENT);
  try {
    CoreFiles& files = core().files();
    if (!files.exists(file)) return std::nullopt;
    const double time = files.dateTime(file, true);
    // The same path with the same file time was delivered already and is not read again. Switching
    // to a client whose file has an equal time still rereads, because the path differs.
    if (time == clientTime_ && file == clientPath_) return std::nullopt;
    std::string bytes = toAnsi(files.readBinary(file, true));
    clientPath_ = file;
    clientTime_ = time;
    return bytes;
  } catch (const VixError&) {
    return std::nullopt;
  }
}

std::optional<std::string> ServerShot::hMirror(const ServerSettings& pSettings) {
  // The download lets events through, and a command among them may change the settings: the
  // address and the file are this tick's.
  const Text address = pSettings.MODEMIRRORIP;
  if (address.empty()) return std::nullopt;
  // An address that namesThisServer matches against this server's port is not fetched.
  if (ShotMirror::namesThisServer(address, pSettings.serverPort)) return std::nullopt;
  return ShotMirror::fetch(address, pSettings.vWebRoot + u"screenserver\\screenshot.jpg");
}

}  // namespace vix::screenserver
