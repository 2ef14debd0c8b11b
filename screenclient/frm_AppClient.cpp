/*
 * Shows a small fixed tool window whose button captures the monitor the window stands on, marks
 * the mouse on it, encodes it as JPEG and uploads it to the server address taken from the command
 * line or a prompt. start cleans the address, derives the send URL and caption, loads, places,
 * sets top-most and shows the window. showEvent places it once more after the first show. Each set
 * member of context_ replaces the matching default (monitors, screen, upload, notice, message,
 * toolbar lookup, top-most, end). busy_ keeps SCREENSHOT from running inside itself.
 */
#include "screenclient/frm_AppClient.h"

#include <QCoreApplication>
#include <QShowEvent>

#include <algorithm>
#include <optional>

#include "platform/forms/Button.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "platform/runtime/Error.h"
#include "platform/x11/Display.h"
#include "platform/x11/Windows.h"
#include "screenserver/shot/ServerShot.h"
#include "screenserver/shot/ShotScreen.h"
#include "screenserver/shot/mdl_HTTP.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreDisplay.h"
#include "suite/core/CoreGraphics.h"
#include "suite/osd/OSDClient.h"
#include "suite/vixui/VixUI.h"

namespace vix::screenclient {

namespace {

const QString kCaption = QStringLiteral("Lum ScreenClient");
constexpr int kNoticeKind = 2;

}  // namespace

frm_AppClient::frm_AppClient(Text pCommandLine, AppClientContext pContext)
    : forms::Form(QStringLiteral("frm_AppClient")),
      commandLine_(std::move(pCommandLine)),
      context_(std::move(pContext)) {
  setBorder(Border::FixedSingle);
  setWindowFlag(Qt::Tool, true);
  setWindowTitle(kCaption);
  // At 15 twips per pixel this gives the 263 x 27 pixel client area the tests expect.
  setClientSizeTwips(3945, 405);

  but_Shot = new forms::Button(QStringLiteral("Bildschirm senden"), this);
  but_Shot->setObjectName(QStringLiteral("but_Shot"));
  forms::setTwipsGeometry(*but_Shot, 60, 60, 1815, 255);
  connect(but_Shot, &QPushButton::clicked, this, [this] { but_Shot_Click(); });

  pic_Screenshot = new forms::PictureBox(this);
  pic_Screenshot->setObjectName(QStringLiteral("pic_Screenshot"));
  // The picture box starts 100 pixels past the client's right edge, outside the visible area;
  // resizeEvent keeps it there.
  pic_Screenshot->setGeometry(width() + 100, 0, 1, 1);
}

frm_AppClient::~frm_AppClient() = default;

CoreMonitors frm_AppClient::hMonitors() const {
  return context_.monitors ? context_.monitors() : core().display().monitors();
}

// Created on first use and kept in context_.screen, so every later send reuses the same screen
// object.
screenserver::ShotScreen& frm_AppClient::hScreen() {
  // The client keeps its screen cast's restore token under a key of its own.
  if (!context_.screen)
    context_.screen = std::make_shared<screenserver::DesktopShotScreen>(
        u"Software\\Lum Fenwold\\ScreenShotClient\\Config\\");
  return *context_.screen;
}

bool frm_AppClient::start() {
  // An address that is only blanks counts as none: the prompt asks, and an empty answer returns
  // false before anything is shown or set top-most.
  SERVERIP = trim(commandLine_);
  if (SERVERIP.empty()) {
    SERVERIP = vixUi().inputBox(kPrompt);
    if (SERVERIP.empty()) return false;
  }
  SERVERIP = screenserver::mdl_HTTP::serverAddress(SERVERIP);
  SCREENSHOTURL = u"http://" + SERVERIP + u"/send";
  setWindowTitle(kCaption + QStringLiteral(" [") + toQString(SERVERIP) + QStringLiteral("]"));
  load();
  // Placed before showing; showEvent places again once, after the first show.
  hPlace();
  if (context_.topmost)
    context_.topmost(this, true);
  else
    core().display().topMost(this, true);
  showModeless();
  return true;
}

namespace {

// The server's toolbar: a top-level window named "Lum ScreenServer" touching the screen's top
// edge (a window manager's frame holds it one level down).
std::optional<int> serverToolbarBottom() {
  // Without an X connection no toolbar is found and the window's top is 0.
  if (!x11::available()) return std::nullopt;
  std::optional<int> bottom;
  const auto look = [&](x11::WindowId pWindow) {
    if (x11::windowName(pWindow) != "Lum ScreenServer") return;
    const std::optional<x11::Rect> rect = x11::windowRect(pWindow);
    // Only matches that touch the screen's top edge count; among several, the largest bottom wins.
    if (rect && rect->top <= 0 && rect->bottom > 0) bottom = std::max(bottom.value_or(0), rect->bottom);
  };
  for (x11::WindowId top : x11::childrenTopFirst(x11::rootWindow())) {
    look(top);
    for (x11::WindowId inner : x11::childrenTopFirst(top)) look(inner);
  }
  return bottom;
}

}  // namespace

void frm_AppClient::hPlace() {
  const MonitorRef primary = hMonitors().primary();
  if (!primary) return;
  // Example: client width 263, no frame, primary width 640 gives a left of (640 - 263) / 2 = 188.
  const int outer = width() + nonClientWidth();
  const std::optional<int> toolbar =
      context_.toolbarBottom ? context_.toolbarBottom() : serverToolbarBottom();
  // Two pixels of the desktop between the toolbar and the window.
  move((primary->pixelWidth() - outer) / 2, toolbar ? *toolbar + 2 : 0);
}

void frm_AppClient::showEvent(QShowEvent* event) {
  Form::showEvent(event);
  // Only the framed window knows its outer width.
  if (framed_) return;
  framed_ = true;
  hPlace();
}

void frm_AppClient::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  pic_Screenshot->move(width() + 100, pic_Screenshot->y());
}

void frm_AppClient::but_Shot_Click() {
  SCREENSHOT();
}

void frm_AppClient::SCREENSHOT() {
  // The upload may run events, so a press during a send reaches this check and returns at once.
  if (busy_) return;
  busy_ = true;
  // Cleared on every way out of the send.
  const std::unique_ptr<bool, void (*)(bool*)> guard(&busy_, [](bool* pBusy) { *pBusy = false; });

  screenserver::ShotScreen& screen = hScreen();
  // No desktop or no monitor: nothing is captured or sent, and no message appears.
  if (screen.desktop() == 0) return;
  // The monitor nearest the window, e.g. at x 700 with monitors at 0 and 640, the one at 640.
  const MonitorRef monitor = hMonitors().fromWindow(this, kMonitorNearest);
  if (!monitor) return;
  monitor->unit(kUnitPixels);
  const int left = monitor->pixelLeft();
  const int top = monitor->pixelTop();
  const int width = monitor->pixelWidth();
  const int height = monitor->pixelHeight();
  // The surface takes the monitor's size so the capture fills it exactly.
  pic_Screenshot->resize(width, height);
  QImage& surface = pic_Screenshot->image();
  if (!screen.capture(left, top, width, height, surface)) return;
  pic_Screenshot->refresh();

  if (const std::optional<QPoint> at =
          screenserver::ServerShot::markerPosition(*monitor, screen.mouseX(), screen.mouseY()))
    screenserver::ServerShot::drawCursorMarker(surface, *at);

  std::string jpeg;
  try {
    // An encoding error leaves the bytes empty, which skips the upload and leads to the failure
    // message.
    jpeg = core().graphics().jpegBytes(surface, kJpegQuality);
  } catch (const VixError&) {
    jpeg.clear();
  }
  std::string answer;
  if (!jpeg.empty()) {
    lastJpeg_ = jpeg;
    answer = context_.upload
                 ? context_.upload(SCREENSHOTURL, jpeg)
                 : screenserver::mdl_HTTP::uploadData(SCREENSHOTURL, jpeg, kFileName, u"dat_File");
  }
  // The comparison is exact: "ok" or "OK\r\n" is reported as a failure.
  if (answer != "OK") {
    if (context_.message)
      context_.message(kFailed);
    else
      vixUi().message(kFailed, {}, this);
    return;
  }
  if (context_.notice)
    context_.notice();
  else
    osdClient().notice(kNoticeKind, true, -1, 0);
}

void frm_AppClient::onUnload() {
  // The core shuts down before the end hook or the loop's exit runs.
  core().app().shutdown();
  if (context_.end)
    context_.end();
  else
    QCoreApplication::exit(0);
}

}  // namespace vix::screenclient
