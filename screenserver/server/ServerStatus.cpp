/*
 * Turns the server's counters and settings into numbers and text for the toolbar. It gives the
 * local time as a day serial, the client refresh time and a grouped two-decimal number, and builds
 * the status line that combines them with the error and notice texts.
 */
#include "screenserver/server/ServerStatus.h"

#include <cmath>
#include <string>

#include "files/LocalClock.h"
#include "platform/runtime/Locale.h"
#include "suite/core/CoreFiles.h"

namespace vix::screenserver {

double localNowSerial() {
  const LocalMoment now = localNow();
  // Milliseconds become a fraction of a day, 86,400,000 of them making one day.
  return serialFromCivil(CivilTime{now.year, now.month, now.day, now.hour, now.minute, now.second}) +
         now.millisecond / 86400000.0;
}

int32_t clientTime(int32_t pBandwidth, int32_t pClients) {
  // With the default settings traced: bandwidth 30 and 40 clients give a = 3840, b = 2688, c =
  // 0.48 and a result of 2083 ms.
  const double a = roundHalfEven(static_cast<double>(pBandwidth) / 8 * 1024);
  const double b = roundHalfEven(a * 0.7);
  const float c = static_cast<float>(b / pClients / 140);
  return static_cast<int32_t>(roundHalfEven(1.0 / static_cast<double>(c) * 1000));
}

Text formatGrouped2(double pValue) {
  const LocaleProfile& profile = LocaleProfile::current();
  const bool negative = pValue < 0;
  // Rounding works on the absolute value, so halves go away from zero for both signs.
  const long long cents = std::llround(std::fabs(pValue) * 100);
  const std::string whole = std::to_string(cents / 100);
  Text out;
  // A value that rounds to zero, such as -0.001, shows as "0,00" without a sign.
  if (negative && cents != 0) out += u'-';
  for (size_t i = 0; i < whole.size(); ++i) {
    // A separator goes before each digit that starts a group of three counted from the right:
    // "1234" becomes "1.234" in German.
    if (i > 0 && (whole.size() - i) % 3 == 0) out += profile.thousands;
    out += static_cast<char16_t>(whole[i]);
  }
  out += profile.decimal;
  const long long fraction = cents % 100;
  out += static_cast<char16_t>(u'0' + fraction / 10);
  out += static_cast<char16_t>(u'0' + fraction % 10);
  return out;
}

Text statusLine(const StatusParts& pParts) {
  Text line = pParts.address + u" | " + pParts.modeText + u" | " + formatInteger(pParts.active) +
              u" aktiv / " + formatInteger(pParts.total) + u" gesamt";
  // Both rates divide by the period's length, so a zero length leaves the whole part out.
  if (pParts.periodLength != 0) {
    line += u" | " + formatGrouped2(pParts.images / pParts.periodLength) + u" 1/s - " +
            core().files().sizeFormat(pParts.bytes / pParts.periodLength) + u" kb/s";
  }
  if (!pParts.serverError.empty()) line += u" | Kein Webserver: " + pParts.serverError;
  // A capture failure hides the notice, so at most one of the two is shown.
  if (!pParts.captureError.empty())
    line += u" | Bildschirmaufnahme fehlgeschlagen: " + pParts.captureError;
  else if (!pParts.captureNotice.empty())
    line += u" | Bild aus einzelnen Bildschirmfotos: " + pParts.captureNotice;
  return line;
}

}  // namespace vix::screenserver
