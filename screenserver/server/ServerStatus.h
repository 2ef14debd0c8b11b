// The screenshot server's numbers and texts that need no server: the client refresh time
// from the bandwidth and the client count, the number form "#,0.00" of the locale profile,
// and the status line shown in the toolbar.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::screenserver {

// Milliseconds between two refreshes of a viewer: the bandwidth in MBit/s as whole
// kilobytes a second, 70 % of it, shared by the clients at 140 KB an image, the quotient
// held in single precision and turned back into whole milliseconds in double precision
// (each rounding halves to even). Bandwidth and clients must be at least 1.
int32_t clientTime(int32_t pBandwidth, int32_t pClients);

// A number with digit grouping and two decimals in the separators of the locale profile
// ("1.234,50" in German); halves round away from zero, as the runtime's Format does.
Text formatGrouped2(double pValue);

// The local clock's date and time as a date value, milliseconds included.
double localNowSerial();

struct StatusParts {
  Text address;   // the server's own address
  Text modeText;  // the output mode's display name (empty for the test pattern)
  int32_t active = 0;
  int32_t total = 0;
  double images = 0;        // live images answered in the counting period
  double bytes = 0;         // bytes answered in the counting period
  double periodLength = 0;  // seconds; 0 leaves the rate part out
  Text serverError;         // why the web server is not running; empty when it runs or is off by choice
  Text captureError;        // why the screen could not be captured; empty when it could
  Text captureNotice;       // why the captures are single screenshots; empty when they are not
};

// "address | mode | 0 aktiv / 0 gesamt" and, once a period was measured,
// " | 1,00 1/s - 2 KB kb/s"; a web server that could not start adds " | Kein Webserver: ...",
// a capture that could not see the screen " | Bildschirmaufnahme fehlgeschlagen: ...", one
// that sees it through single screenshots in place of the screen cast
// " | Bild aus einzelnen Bildschirmfotos: ..." (the failure, when there is one, instead).
Text statusLine(const StatusParts& pParts);

}  // namespace vix::screenserver
