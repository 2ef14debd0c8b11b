// The live view of LumScreenServer's client mode: a borderless grey window over the screen that
// fetches the server's live image every second and shows it scaled to fit.
//
// Use: the client module makes one for every opening (showWindow), and unload() closes it; a closed
// window is not shown again.
//
// Decisions of this implementation:
// - The image is decoded from memory (no stream file). It is taken only when "JFIF" stands in
//   its first 100 bytes and its announced size is at most 16384 pixels a side and 100 million
//   pixels in all, checked before any pixel is decoded.
// - The download may take 2 seconds and 32 MB; anything else (an error page, nothing, a larger
//   body) leaves the last image on screen.
// - The timer starts once the load has the server's address, not before the question for it:
//   a tick while the question is open would ask again.
#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "platform/forms/Form.h"
#include "platform/forms/Timer.h"
#include "suite/vixdraw/DrawSurface.h"

namespace vix::screenserver {

class cClient;

class frm_AppClient : public forms::Form {
 public:
  static constexpr int kInterval = 1000;
  static constexpr double kSeconds = 2;
  static constexpr int64_t kMaxBytes = 32 * 1024 * 1024;
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = 100'000'000;

  explicit frm_AppClient(cClient& pClient);
  ~frm_AppClient() override;

  // Loads and shows the window, not modal; it unloads itself at once when no server address
  // is known (after asking).
  void showWindow();

  void tmr_Poll_Timer();

  forms::Timer* tmr_Poll;

  // The picture of a live-image answer; a null image when the answer is not taken.
  static QImage liveImage(const std::string& pData);

  // For the tests: the last image shown (null before the first).
  const QImage& shown() const { return shown_; }
  // The surface the window draws with (made on the first tick).
  DrawSurface* canvas() const { return vCanvas.get(); }

 protected:
  void onLoad() override;
  void onUnload() override;

 private:
  cClient& client_;
  std::unique_ptr<DrawSurface> vCanvas;
  QImage shown_;
  bool unloadAtOnce_ = false;
  bool unloaded_ = false;
};

}  // namespace vix::screenserver
