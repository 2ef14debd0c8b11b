// The refresh time's table, the number form "#,0.00" of the locale profile and the status line.
#include "screenserver/server/ServerStatus.h"

#include <gtest/gtest.h>

#include "platform/runtime/Locale.h"

using namespace vix;

using namespace vix::screenserver;
using namespace vix::screenserver;

namespace {

// Keeps the German profile for the test and restores the one in force.
struct GermanProfile {
  // Member initialisers run before the constructor body, so this holds the profile in force before
  // German is switched in.
  const LocaleProfile& previous = LocaleProfile::current();
  GermanProfile() { LocaleProfile::use(LocaleProfile::german()); }
  ~GermanProfile() { LocaleProfile::use(previous); }
};

}  // namespace

TEST(ServerClientTime, Table) {
  const struct {
    int32_t bandwidth, clients, milliseconds;
  } cases[] = {
      {30, 40, 2083}, {100, 100, 1563}, {100, 5, 78},   {10, 20, 3125},
      {1, 5, 7778},   {1, 100, 155556}, {100, 40, 625}, {50, 50, 1563},
  };
  // Rows with bandwidth 10 and above fit clients * 1562.5 / bandwidth rounded; for example, 40
  // clients at 30 give 2083.33, so 2083. The two rows with bandwidth 1 do not follow that ratio.
  for (const auto& c : cases)
    EXPECT_EQ(clientTime(c.bandwidth, c.clients), c.milliseconds) << c.bandwidth << " " << c.clients;
}

TEST(ServerStatusText, GroupedTwoDecimals) {
  GermanProfile german;
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0,00"},
      {1, "1,00"},
      {2.5, "2,50"},
      {0.125, "0,13"},
      {1234.5, "1.234,50"},
      {999.999, "1.000,00"},
      {1234567.891, "1.234.567,89"},
      {12.344, "12,34"},
  };
  // German groups thousands with dots and separates decimals with a comma; 0.125 rounds up to
  // 0,13, and 999.999 carries into 1.000,00.
  for (const auto& c : cases) EXPECT_EQ(toUtf8(formatGrouped2(c.value)), c.text) << c.value;
  // Switched inside the test to check the English separators; the guard's destructor still
  // restores the earlier profile afterwards.
  LocaleProfile::use(LocaleProfile::english());
  EXPECT_EQ(formatGrouped2(1234.5), u"1,234.50");
}

TEST(ServerStatusText, Line) {
  GermanProfile german;
  StatusParts parts;
  parts.address = u"192.168.1.10";
  parts.modeText = u"Logo";
  EXPECT_EQ(statusLine(parts), u"192.168.1.10 | Logo | 0 aktiv / 0 gesamt");
  parts.active = 3;
  parts.total = 12;
  parts.images = 5;
  parts.bytes = 4 * 1024 * 1024;
  parts.periodLength = 2;
  // Five images and 4 MiB over a period of 2 give 2,50 images per second and 2 MiB per second,
  // shown as 2.048 KB.
  EXPECT_EQ(statusLine(parts), u"192.168.1.10 | Logo | 3 aktiv / 12 gesamt | 2,50 1/s - 2.048 KB kb/s");
  parts.modeText = u"";
  // With periodLength 0 the rate part is left out, and the server error is shown in its place.
  parts.periodLength = 0;
  parts.serverError = u"Cannot listen on port 80: permission denied";
  EXPECT_EQ(
      statusLine(parts),
      u"192.168.1.10 |  | 3 aktiv / 12 gesamt | Kein Webserver: Cannot listen on port 80: permission denied");
  parts.serverError.clear();
  parts.captureError = u"Kein Desktop-Portal für Bildschirmaufnahmen";
  EXPECT_EQ(
      statusLine(parts),
      u"192.168.1.10 |  | 3 aktiv / 12 gesamt | Bildschirmaufnahme fehlgeschlagen: Kein Desktop-Portal für "
      u"Bildschirmaufnahmen");
  // Single screenshots in place of the screen cast: said while no capture fails.
  parts.captureNotice = u"Das Desktop-Portal hat die Bildschirmaufnahme abgelehnt";
  EXPECT_EQ(
      statusLine(parts),
      u"192.168.1.10 |  | 3 aktiv / 12 gesamt | Bildschirmaufnahme fehlgeschlagen: Kein Desktop-Portal für "
      u"Bildschirmaufnahmen");
  parts.captureError.clear();
  EXPECT_EQ(statusLine(parts),
            u"192.168.1.10 |  | 3 aktiv / 12 gesamt | Bild aus einzelnen Bildschirmfotos: Das Desktop-Portal "
            u"hat die Bildschirmaufnahme abgelehnt");
}
