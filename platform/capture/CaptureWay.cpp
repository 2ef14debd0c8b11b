/*
 * Picks how this process reads the screen and opens the matching source. currentFacts gathers the
 * environment and whether the X server is Xwayland, chooseWay turns those facts into a Way, and
 * openScreenSource builds the source for that way.
 */
#include "platform/capture/CaptureWay.h"

#include <cstdlib>

#include "platform/capture/PortalScreenCast.h"
#include "platform/capture/PortalScreenshot.h"
#include "platform/capture/X11Source.h"
#include "platform/x11/Monitors.h"

namespace vix::capture {

namespace {

std::string environment(const char* pName) {
  const char* value = std::getenv(pName);
  // An unset variable counts as empty, which chooseWay treats like absence.
  return value ? std::string(value) : std::string();
}

}  // namespace

Way chooseWay(const WayFacts& pFacts) {
  // A recognised forced word wins over every session fact; any other word falls through to the
  // checks below.
  if (pFacts.forced == "x11") return Way::X11;
  if (pFacts.forced == "portal") return Way::ScreenCast;
  if (pFacts.forced == "screenshot") return Way::Screenshot;
  // Any one sign of Wayland is enough to choose the portal screen cast.
  if (!pFacts.waylandDisplay.empty() || pFacts.sessionType == "wayland" || pFacts.xwayland)
    return Way::ScreenCast;
  return Way::X11;
}

WayFacts currentFacts() {
  WayFacts facts;
  facts.forced = environment("VIX_CAPTURE");
  facts.waylandDisplay = environment("WAYLAND_DISPLAY");
  facts.sessionType = environment("XDG_SESSION_TYPE");
  facts.xwayland = x11::isXwayland();
  return facts;
}

std::unique_ptr<ScreenSource> openScreenSource(TokenStore pTokens) {
  const WayFacts facts = currentFacts();
  switch (chooseWay(facts)) {
    case Way::X11:
      return std::make_unique<X11Source>(facts.xwayland);
    case Way::Screenshot:
      return std::make_unique<PortalScreenshot>();
    case Way::ScreenCast:
      break;
  }
  // The screen cast is replaced by the screenshot portal only when the screenshot portal is
  // offered and the screen cast is not.
  if (!PortalScreenCast::offered() && PortalScreenshot::offered())
    return std::make_unique<PortalScreenshot>();
  // Without any portal the screen cast fails its pictures and says so, and tries again.
  return std::make_unique<PortalScreenCast>(std::move(pTokens));
}

}  // namespace vix::capture
