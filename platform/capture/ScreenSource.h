// The picture of one monitor with the pointer position, whichever way the desktop offers it:
// the X server's copy of its root window, or the desktop portal's stream or screenshot.
//
// The programs ask only this interface and never learn which way was taken. A source that
// cannot see the screen fails the picture and says why in German, for the status line; it
// never hands out a black picture in place of the screen.
#pragma once

#include <QImage>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Text.h"

namespace vix::capture {

// A monitor's rectangle in screen pixels.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Area&) const = default;
};

enum class Way { X11, ScreenCast, Screenshot };

// Why a picture failed, in the suite's words.
namespace failure {
inline const Text kX11Failed = u"Der X-Server liefert kein Bild";
inline const Text kXwaylandBlack = u"Xwayland liefert nur ein schwarzes Bild";
inline const Text kNoPortal = u"Kein Desktop-Portal für Bildschirmaufnahmen";
inline const Text kRefused = u"Das Desktop-Portal hat die Bildschirmaufnahme abgelehnt";
inline const Text kStreamEnded = u"Der Bildstrom des Desktop-Portals ist abgerissen";
inline const Text kStreamStalled = u"Der Bildstrom des Desktop-Portals liefert keine Bilder mehr";
inline const Text kNoFrame = u"Noch kein Bild vom Desktop-Portal";
inline const Text kNoMonitor = u"Das Desktop-Portal zeigt diesen Monitor nicht";
inline const Text kNoShot = u"Das Desktop-Portal hat kein Bildschirmfoto geliefert";
inline const Text kShotUnreadable = u"Das Bildschirmfoto des Desktop-Portals ist nicht lesbar";
}  // namespace failure

// Where the screen cast's restore token is kept between starts (the registry, in the
// programs): load gives the token of the last start, empty when there is none.
struct TokenStore {
  std::function<std::string()> load;
  std::function<void(const std::string&)> save;
};

class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  virtual Way way() const = 0;
  // The monitor at pArea into prOut (made pArea's size, 32 bits a pixel 0xFFRRGGBB, when it
  // is not); false when the screen could not be seen, prOut then undefined.
  virtual bool picture(const Area& pArea, QImage& prOut) = 0;
  // The pointer in screen pixels as last seen; nullopt when it is unknown.
  virtual std::optional<QPoint> pointer() = 0;
  // Why the last picture failed; empty after a good one.
  virtual Text failure() const = 0;
  // Why the pictures come another way than the one chosen (a screen cast that gave way to
  // single screenshots), in the suite's words; empty while they come the chosen way.
  virtual Text notice() const { return {}; }
};

}  // namespace vix::capture
