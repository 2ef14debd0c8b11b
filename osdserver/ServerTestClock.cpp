#include "osdserver/ServerTestClock.h"

#include <time.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "files/LocalClock.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Text.h"
#include "suite/core/CoreApp.h"

namespace vix::osdserver {

namespace {

std::string gClockFile;

// The value of the line that begins with pKey and a blank, or nothing.
std::optional<std::string> hLine(const std::string& pKey) {
  std::ifstream in(gClockFile);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > pKey.size() && line.compare(0, pKey.size(), pKey) == 0 && line[pKey.size()] == ' ') {
      return line.substr(pKey.size() + 1);
    }
  }
  return std::nullopt;
}

std::optional<double> hNumber(const std::string& pKey) {
  const auto text = hLine(pKey);
  if (!text) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// The machine's local time, as the real clock gives it.
LocalMoment hRealLocalNow() {
  const auto now = std::chrono::system_clock::now();
  const time_t seconds = std::chrono::system_clock::to_time_t(now);
  tm parts{};
  localtime_r(&seconds, &parts);
  return LocalMoment{
      parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, 0};
}

}  // namespace

std::optional<int> installServerTestClock() {
  const char* file = std::getenv("VIX_OSDSERVER_TEST_CLOCK");
  if (!file || !*file) return std::nullopt;
  gClockFile = file;
  setLocalClock([] {
    if (const auto text = hLine("now")) {
      if (const auto serial = parseDate(fromUtf8(*text))) {
        const CivilTime t = civilFromSerial(*serial);
        return LocalMoment{t.year, t.month, t.day, t.hour, t.minute, t.second, 0};
      }
    }
    return hRealLocalNow();
  });
  core().time().setSource([] {
    if (const auto seconds = hNumber("seconds")) return *seconds;
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  });
  const auto interval = hNumber("interval");
  if (!interval || *interval < 1 || *interval > 65535) return std::nullopt;
  return static_cast<int>(*interval);
}

void recordServerTick(const std::string& pCaption) {
  if (gClockFile.empty()) return;
  std::ofstream out(gClockFile + ".ticks", std::ios::app);
  out << pCaption << '\n';
}

}  // namespace vix::osdserver
