/*
 * Reads the VIX_TRACE setting once into a cached state and a list of lower-cased area names, and
 * writes one line for each swallowed error of a traced area. The first on() finds kUnread and
 * calls load(), which parses under gMutex; later calls read only the atomic state. Only the kSome
 * state consults the list, through listed(). listed() takes the same mutex because reload() may
 * rebuild the list at any time.
 */
#include "platform/runtime/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace vix::trace {

namespace detail {
std::atomic<int> traceState{kUnread};
}  // namespace detail

namespace {

std::mutex gMutex;
std::vector<std::string> gAreas;  // lower case; guarded by gMutex

std::string hLower(std::string_view pText) {
  std::string lower(pText);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view hTrimmed(std::string_view pText) {
  while (!pText.empty() && (pText.front() == ' ' || pText.front() == '\t')) pText.remove_prefix(1);
  while (!pText.empty() && (pText.back() == ' ' || pText.back() == '\t')) pText.remove_suffix(1);
  return pText;
}

// Parses the setting into gAreas; the caller holds gMutex.
int hParse() {
  // Cleared first, so that reload() forgets the areas of the previous setting.
  gAreas.clear();
  const char* setting = std::getenv("VIX_TRACE");
  if (!setting) return detail::kOff;
  std::string_view rest(setting);
  bool all = false;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view name = hTrimmed(rest.substr(0, comma));
    // When no comma is left, substr takes the whole rest and rest becomes empty, which ends the
    // loop; an item that trims to nothing, as in "starter,,files", is skipped.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (name.empty()) continue;
    if (name == "*" || hLower(name) == "all") all = true;
    gAreas.push_back(hLower(name));
  }
  if (all) return detail::kAll;
  return gAreas.empty() ? detail::kOff : detail::kSome;
}

}  // namespace

namespace detail {

int load() {
  std::lock_guard<std::mutex> lock(gMutex);
  // Checked again under the lock, because another thread may have parsed while this one waited.
  int state = traceState.load(std::memory_order_relaxed);
  if (state != kUnread) return state;
  state = hParse();
  traceState.store(state, std::memory_order_release);
  return state;
}

bool listed(std::string_view pArea) {
  const std::string area = hLower(pArea);
  std::lock_guard<std::mutex> lock(gMutex);
  for (const std::string& name : gAreas) {
    if (name == area) return true;
  }
  return false;
}

}  // namespace detail

void write(std::string_view pArea, int pNumber, std::string_view pDescription) {
  if (!on(pArea)) return;
  std::string line = "vix trace: ";
  line.append(pArea);
  line += ": error ";
  line += std::to_string(pNumber);
  line += ": ";
  line.append(pDescription);
  line += '\n';
  // One write per line, so that lines of several threads do not mix.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void reload() {
  std::lock_guard<std::mutex> lock(gMutex);
  detail::traceState.store(hParse(), std::memory_order_release);
}

}  // namespace vix::trace
