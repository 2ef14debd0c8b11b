// LumScreenClient's one window: told a screenshot server's address, it stays on top at the
// top edge of the screen and on each press of its button sends its monitor's picture, with
// the mouse marked, to the server's "/send".
//
// Use: frm_AppClient form(commandLine, {}); if (!form.start()) end; then the event loop. The
// context replaces the screen, the upload, the notice, the message and the program's end
// for tests; empty members mean the desktop's screen (its restore token under the client's
// own key), mdl_HTTP's upload, VixOSD's notice of kind 2, VixUI's message and the end of the
// event loop.
//
// Decisions of this implementation:
// - The picture is encoded as JPEG (quality 90) in memory and sent from there; no bitmap or
//   JPEG file is written, the file part is still named "lum-screenshot-sender.jpg".
// - The address is cleaned as mdl_HTTP::serverAddress cleans a typed server address, so a
//   port after ":" (1 to 65535) survives.
// - The capture surface pic_Screenshot is a picture box beyond the window's right edge; the
//   screen is copied into its persistent image, the marker drawn there.
// - The window's left is centred on the primary monitor's width (its frame included once the
//   window manager has framed it), its top is 0 - unless LumScreenServer's toolbar (the window
//   "Lum ScreenServer", centred at the top as well) stands there: then the window stands just
//   below the toolbar, so that neither covers the other.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/forms/Form.h"
#include "platform/runtime/Text.h"
#include "suite/core/CoreMonitor.h"

namespace vix::screenserver {
class ShotScreen;
}  // namespace vix::screenserver

namespace vix::forms {
class Button;
class PictureBox;
}  // namespace vix::forms

namespace vix::screenclient {

// What the program hands the window.
struct AppClientContext {
  // Desktop, screen copy and mouse; none: the desktop's (X server or desktop portal).
  std::shared_ptr<screenserver::ShotScreen> screen;
  // The monitors now; empty: the core object's.
  std::function<CoreMonitors()> monitors;
  // The upload of the JPEG bytes to the address; empty: mdl_HTTP::uploadData.
  std::function<std::string(const Text& pURL, const std::string& pJpeg)> upload;
  // After an answer "OK"; empty: VixOSD's notice of kind 2.
  std::function<void()> notice;
  // After any other answer; empty: VixUI's message with an empty title.
  std::function<void(const Text& pText)> message;
  // The bottom edge (screen pixels, one past its last row) of LumScreenServer's toolbar when it
  // stands at the top of the screen; empty: looked up on the X server.
  std::function<std::optional<int>()> toolbarBottom;
  // Top-most on for the window; empty: the core object's.
  std::function<void(QWidget*, bool)> topmost;
  // The program's end once the window has unloaded and the core has shut down; empty: the
  // event loop is quit.
  std::function<void()> end;
};

class frm_AppClient : public forms::Form {
 public:
  static constexpr int kJpegQuality = 90;
  static inline const Text kFileName = u"lum-screenshot-sender.jpg";
  static inline const Text kFailed = u"Bildschirm konnte nicht gesendet werden!";
  static inline const Text kPrompt = u"Geben Sie die Adresse des Servers ein:";

  frm_AppClient(Text pCommandLine, AppClientContext pContext);
  ~frm_AppClient() override;

  // Form_Load and the showing: false when no address was given or typed (the program ends;
  // the window was never shown).
  bool start();

  Text SERVERIP;
  Text SCREENSHOTURL;

  forms::Button* but_Shot = nullptr;
  forms::PictureBox* pic_Screenshot = nullptr;

  void but_Shot_Click();
  void SCREENSHOT();
  bool busy() const { return busy_; }

  // The bytes of the last picture sent, for the tests.
  const std::string& lastJpeg() const { return lastJpeg_; }

 protected:
  void onUnload() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void hPlace();
  CoreMonitors hMonitors() const;
  screenserver::ShotScreen& hScreen();

  Text commandLine_;
  AppClientContext context_;
  bool busy_ = false;
  bool framed_ = false;
  std::string lastJpeg_;
};

}  // namespace vix::screenclient
