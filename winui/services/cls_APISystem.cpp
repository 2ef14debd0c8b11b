/*
 * Answers system questions for the API root. Names come from the os layer and power requests go to
 * powerControl. OS and MEMORY derive their answers from the kernel release and the 64-bit physical
 * memory count. digitsAt feeds OS, and kSnaps rounds MEMORY's megabytes to the usual sizes.
 */
#include "winui/services/cls_APISystem.h"

#include <algorithm>
#include <optional>
#include <string>

#include "corelib/cls_Registry.h"
#include "platform/os/SystemInfo.h"
#include "winui/services/MemorySource.h"
#include "winui/services/PowerControl.h"

namespace vix {

namespace {

// Leading decimal digits of `text` from `pos` on, or nothing.
std::string digitsAt(const std::string& text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  std::string d = text.substr(start, pos - start);
  // Strips leading zeros: "007" gives "7", and "000" keeps "0". pos is left just past the digits
  // for the caller.
  d.erase(0, std::min(d.find_first_not_of('0'), d.size() - 1));  // no leading zeros, "0" stays
  return d;
}

struct Snap {
  int64_t low;
  int64_t high;
  int32_t value;
};
// A megabyte count within low..high answers value: 255 gives 256, while 300 matches no entry and
// stays 300.
constexpr Snap kSnaps[] = {{6, 10, 8},      {14, 18, 16},    {30, 34, 32},   {62, 66, 64},
                           {126, 130, 128}, {254, 258, 256}, {510, 514, 512}};

}  // namespace

cls_APISystem& cls_API::SYSTEM() {
  static cls_APISystem part;
  return part;
}

Text cls_APISystem::USER() {
  return fromUtf8(os::userName());
}

Text cls_APISystem::COMPUTER() {
  const std::string host = os::machineName();
  // "box.lan" gives "box"; a name without a dot is kept whole.
  return fromUtf8(host.substr(0, host.find('.')));
}

void cls_APISystem::SHUTDOWN(bool pForce) {
  powerControl().request(PowerAction::shutdown, pForce);
}

void cls_APISystem::REBOOT(bool pForce) {
  powerControl().request(PowerAction::reboot, pForce);
}

void cls_APISystem::LOGOFF(bool pForce) {
  powerControl().request(PowerAction::logoff, pForce);
}

Text cls_APISystem::OS() {
  const std::optional<std::string> known = os::systemRelease();
  if (!known) return {};
  const std::string& release = *known;
  size_t pos = 0;
  const std::string major = digitsAt(release, pos);
  // "5.15.0" gives "5.15"; a release with no dot after its first digits, such as "6", answers the
  // empty text.
  if (major.empty() || pos >= release.size() || release[pos] != '.') return {};
  ++pos;
  const std::string minor = digitsAt(release, pos);
  if (minor.empty()) return {};
  return fromUtf8(major + "." + minor);
}

bool cls_APISystem::NT() {
  return os::systemRelease().has_value();
}

int32_t cls_APISystem::MEMORY(bool pOnlyMegabytes) {
  int32_t overrideValue =
      REGISTRY().READ().LONGVAL(HKEY_CURRENT_USER, u"Software\\Quillmark\\Settings\\override_RAM", -1);
  // -1 marks a missing value, so the second name is read only when the first is absent.
  if (overrideValue == -1) {
    overrideValue =
        REGISTRY().READ().LONGVAL(HKEY_CURRENT_USER, u"Software\\Quillmark\\Settings\\OverrideRAM", -1);
  }
  if (overrideValue >= 1) return overrideValue;
  const uint64_t bytes = physicalMemory();
  constexpr uint64_t kMax = 2147483647;
  // Bytes saturate instead of wrapping: 4 GiB answers 2147483647.
  if (!pOnlyMegabytes) return static_cast<int32_t>(std::min(bytes, kMax));
  const uint64_t megabytes = bytes / 1024 / 1024;
  for (const Snap& s : kSnaps) {
    if (static_cast<int64_t>(megabytes) >= s.low && static_cast<int64_t>(megabytes) <= s.high) return s.value;
  }
  return static_cast<int32_t>(std::min(megabytes, kMax));
}

}  // namespace vix
