/*
 * Captures the toolbar's monitor as an image and writes pictures as numbered JPEG files.
 * SCREENSHOT hides the toolbar, lets events run and polls the X server until the bar's window is
 * gone from the screen, reads the monitor's pixels through the ShotScreen, adds the cursor marker
 * on request and shows the bar again. SAVE encodes the image in memory and hands the bytes to
 * hWrite, either for a given file or for the next free number in today's day folder. counter_
 * lives on between saves, so numbers only rise within one toolbox. hWrite reports through pcTaken
 * when the target name was taken, which is what lets SAVE go on to the next number.
 */
#include "screenserver/app/cTools.h"

#include <xcb/xcb.h>

#include <qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/WinPath.h"
#include "screenserver/shot/ServerShot.h"
#include "screenserver/shot/ShotScreen.h"
#include "suite/core/CoreDisplay.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreGraphics.h"
#include "suite/core/CoreLists.h"
#include "suite/osd/OSDClient.h"
#include "suite/vixui/VixUI.h"

namespace vix::screenserver {

namespace {

// Upper bound handed to waitFor for the unmap poll.
constexpr auto kUnmapBound = std::chrono::milliseconds(1000);
const Text kSaveFailed = u"Bildschirm konnte nicht gespeichert werden!";

// Pads with leading zeros to at least two digits: 7 gives "07", while 123 stays "123".
Text twoDigits(int pValue) {
  Text text = fromUtf8(std::to_string(pValue));
  while (text.size() < 2) text.insert(text.begin(), u'0');
  return text;
}

// Pads to at least four digits: 42 gives "0042"; a longer number is kept whole.
Text number(int32_t pNumber) {
  Text text = fromUtf8(std::to_string(pNumber));
  while (text.size() < 4) text.insert(text.begin(), u'0');
  return text;
}

// "HH-MM-SS" of a file name.
Text timeText(const QTime& pTime) {
  return twoDigits(pTime.hour()) + u"-" + twoDigits(pTime.minute()) + u"-" + twoDigits(pTime.second());
}

// True when the X server no longer shows the window: the window itself unmapped and the
// ancestor below the root (a window manager's frame, or the window) not viewable. Without an
// X connection of Qt's, or without a native window, there is nothing to wait for.
bool hUnmapped(const QWidget& pWindow) {
  // Outside X11 there is no map state to ask for, so the bar counts as gone at once and the
  // capture goes ahead.
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  const WId id = pWindow.internalWinId();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || !id) return true;
  // A failed attribute query counts as unmapped, so a window that vanished meanwhile ends the
  // wait.
  auto state = [connection](xcb_window_t pWindow) -> int {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, pWindow), nullptr);
    if (!reply) return XCB_MAP_STATE_UNMAPPED;
    const int mapState = reply->map_state;
    std::free(reply);
    return mapState;
  };
  xcb_window_t window = static_cast<xcb_window_t>(id);
  // While the client window itself is still mapped, the bar can still be on screen.
  if (state(window) != XCB_MAP_STATE_UNMAPPED) return false;
  // Climbs at most 16 levels to the ancestor just below the root, which is the window manager's
  // frame that may stay viewable after its client is unmapped; a failed tree query ends the wait.
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) return true;
    const xcb_window_t parent = tree->parent;
    const xcb_window_t root = tree->root;
    std::free(tree);
    // A parent of 0 or the root means the current window is already the top-level one.
    if (parent == 0 || parent == root) break;
    window = parent;
  }
  // Mapped but not viewable also counts as gone, as happens when an ancestor is unmapped.
  return state(window) != XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

cTools& cTools::instance() {
  // Never destroyed: the toolbox may be reached until the very end of the process.
  static cTools* tools = new cTools();
  return *tools;
}

cTools::cTools(std::unique_ptr<screenserver::ShotScreen> pScreen) : screen_(std::move(pScreen)) {}
cTools::~cTools() = default;

std::optional<QImage> cTools::SCREENSHOT(bool pShowCursor) {
  // Made on first use, so a toolbox built with a test's screen never reaches the desktop.
  if (!screen_) screen_ = std::make_unique<screenserver::DesktopShotScreen>();
  // The QPointer turns null if the bar is destroyed while events run, and every later use checks
  // it.
  QPointer<QWidget> toolbar = toolbarWindow;
  const bool shown = toolbar && toolbar->isVisible();
  if (toolbar) toolbar->hide();
  pumpEvents();
  if (shown && toolbar) waitFor(kUnmapBound, [&toolbar] { return !toolbar || hUnmapped(*toolbar); });

  std::optional<QImage> result;
  // Without a desktop the result stays empty and failure_ keeps the text of the previous call.
  if (screen_->desktop() != 0) {
    const CoreMonitors list = monitors ? monitors() : core().display().monitors();
    const MonitorRef monitor = toolbar ? list.fromWindow(toolbar, kMonitorNearest) : list.primary();
    if (monitor) {
      // The capture rectangle below is read in device pixels.
      monitor->unit(kUnitPixels);
      QImage surface;
      const bool seen = screen_->capture(monitor->pixelLeft(), monitor->pixelTop(), monitor->pixelWidth(),
                                         monitor->pixelHeight(), surface);
      failure_ = seen ? Text() : screen_->failure();
      if (seen) {
        if (pShowCursor) {
          if (const std::optional<QPoint> at =
                  screenserver::ServerShot::markerPosition(*monitor, screen_->mouseX(), screen_->mouseY()))
            screenserver::ServerShot::drawCursorMarker(surface, *at);
        }
        result = surface;
      }
    }
  }

  // Runs also when the capture failed or no monitor was found, so a shown bar never stays hidden.
  if (shown && toolbar) toolbar->show();
  return result;
}

QDateTime cTools::hNow() const {
  return clock ? clock() : QDateTime::currentDateTime();
}

Text cTools::hBaseFolder() const {
  // A set base goes through acceptPath; a trailing backslash is added, so "C:\Bilder" becomes
  // "C:\Bilder\". An empty base stays empty.
  Text base = baseFolder.empty() ? core().folders().pictures() : winpath::acceptPath(baseFolder);
  if (!base.empty() && base.back() != u'\\') base += u'\\';
  return base;
}

// Day 5 of month 3 gives "Lum Arbeitssitzung 05.03." followed by the four-digit year and a
// backslash.
Text cTools::dayFolder(const QDate& pDate) const {
  return hBaseFolder() + u"Lum Arbeitssitzung " + twoDigits(pDate.day()) + u"." + twoDigits(pDate.month()) +
         u"." + fromUtf8(std::to_string(pDate.year())) + u"\\";
}

// Number 7 at 9:05:03 gives "Bild 0007 09-05-03.jpg".
Text cTools::fileName(int32_t pNumber, const QTime& pTime) {
  return u"Bild " + number(pNumber) + u" " + timeText(pTime) + u".jpg";
}

bool cTools::SAVE(const QImage& pPic, const Text& pFile) {
  bool written = false;
  std::string bytes;
  try {
    // A null picture leaves bytes empty; an encoding error is printed and leaves them empty too,
    // and both end as a failure below.
    if (!pPic.isNull()) bytes = core().graphics().jpegBytes(pPic, 90);
  } catch (const VixError& e) {
    std::fprintf(stderr, "LumScreenServer: %s\n", e.what());
  }

  if (!bytes.empty()) {
    if (!pFile.empty()) {
      bool taken = false;
      // With a given file there is only one attempt and taken is ignored, so an existing file ends
      // as a failure.
      written = hWrite(bytes, pFile, taken);
    } else {
      const Text folder = dayFolder(hNow().date());
      core().files().makeDir(folder);
      // Each number tried is used up, also one that a file of another process took between
      // the search and the write.
      for (int attempt = 0; attempt < 1000 && !written; ++attempt) {
        Text prefix;
        // Skips every number that already has a file of any time, "Bild NNNN*.jpg": with counter_
        // at 0 and files 0001 and 0002 present, 0003 is chosen.
        do {
          ++counter_;
          prefix = folder + u"Bild " + number(counter_);
        } while (core().files().list(prefix + u"*.jpg").count() > 0);
        bool taken = false;
        // The time is read anew at each attempt.
        written = hWrite(bytes, prefix + u" " + timeText(hNow().time()) + u".jpg", taken);
        // Any failure other than a taken name stops the search; at most 1000 taken names are
        // tried.
        if (!taken) break;
      }
    }
  }

  if (!written) {
    vixUi().message(kSaveFailed, Text());
    return false;
  }
  if (notice) {
    notice();
  } else {
    osdClient().notice(2, true, -1, 0);
  }
  return true;
}

bool cTools::hWrite(const std::string& pBytes, const Text& pFile, bool& pcTaken) {
  pcTaken = false;
  const std::string target = winpath::toNative(pFile);
  const std::string::size_type slash = target.rfind('/');
  // Without a folder part there is nowhere to put the temporary file; pcTaken stays false.
  if (slash == std::string::npos) return false;
  // Written whole under a hidden name beside the target, then linked to the target's name: a
  // picture saved at the same moment under that name is never replaced.
  os::ReplaceOptions options;
  options.newFileMode = 0600;
  // The temporary name sits in the target's folder, so the final link stays within one file
  // system; six base-62 letters come from pRandom.
  options.temporaryName = [](const std::string& pTarget, uint64_t pRandom) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = pTarget.substr(0, pTarget.rfind('/') + 1) + ".lum-save-";
    for (int i = 0; i < 6; ++i, pRandom /= 62) name += kLetters[pRandom % 62];
    return name;
  };
  options.mode = 0644;
  options.sync = os::ReplaceOptions::Sync::file;
  options.writebackSteps = false;
  // With this, commit fails instead of overwriting a file that exists under the target name.
  options.replaceExisting = false;
  try {
    os::ReplacingFile file(target, std::move(options));
    file.write(pBytes);
    file.commit();
  } catch (const VixError& error) {
    pcTaken = error.number() == 58;  // the name was taken meanwhile
    return false;
  }
  // Records pFile as given in Windows form, not the native path.
  lastFile_ = pFile;
  return true;
}

}  // namespace vix::screenserver
