/*
 * Holds one native folder per drive letter in a 26-slot array, with Z: fixed to "/", and fills the
 * other slots from VIX_DRIVES. parse checks each entry and raises on the first bad one;
 * fromEnvironment caches the parsed map under a lock and parses again only when the variable's
 * text changes; locate maps a native path back to a letter and the part below it.
 */
#include "platform/winpath/DriveMap.h"

#include <cstdlib>
#include <mutex>

#include "platform/runtime/Error.h"
#include "platform/winpath/NativePath.h"

namespace vix::winpath {

namespace {

[[noreturn]] void badEntry(std::string_view entry, const char* why) {
  raise(err::kInvalidCall, "VIX_DRIVES", "Bad drive entry \"" + std::string(entry) + "\": " + why);
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int letterIndex(char16_t letter) {
  if (letter >= u'a' && letter <= u'z') return letter - u'a';
  if (letter >= u'A' && letter <= u'Z') return letter - u'A';
  return -1;
}

}  // namespace

// assign(1, ...) rather than = "/": g++ 12 warns falsely (-Wrestrict) on the one-character literal.
DriveMap::DriveMap() {
  roots_[25].assign(1, '/');
}

DriveMap DriveMap::parse(std::string_view setting) {
  DriveMap map;
  while (!setting.empty()) {
    const size_t semi = setting.find(';');
    const std::string_view entry = trimBlanks(setting.substr(0, semi));
    // Without a further ";" the last entry has been taken, so the loop ends; "C:=/a;" ends the
    // same way after its one entry.
    setting = semi == std::string_view::npos ? std::string_view() : setting.substr(semi + 1);
    if (entry.empty()) continue;
    if (entry.size() < 4 || entry[1] != ':' || entry[2] != '=') badEntry(entry, "expected X:=/folder");
    const int index = letterIndex(static_cast<unsigned char>(entry[0]));
    if (index < 0) badEntry(entry, "not a drive letter");
    if (index == 25) badEntry(entry, "Z: is always the native root");
    if (!map.roots_[index].empty()) badEntry(entry, "drive given twice");
    const std::string_view folder = entry.substr(3);
    if (folder.empty() || folder.front() != '/') badEntry(entry, "the folder must start with /");
    map.roots_[index] = normaliseNative(folder).path;
  }
  return map;
}

DriveMap DriveMap::fromEnvironment() {
  static std::mutex guard;
  // lastSetting starts empty and the map with Z: alone, so an unset or empty VIX_DRIVES is never
  // parsed.
  static std::string lastSetting;
  static DriveMap map;
  std::lock_guard lock(guard);
  const char* value = std::getenv("VIX_DRIVES");
  const std::string setting = value ? value : "";
  if (setting != lastSetting) {
    map = parse(setting);  // a bad setting raises and keeps the old state, so it raises again next time
    lastSetting = setting;
  }
  return map;
}

std::optional<std::string> DriveMap::nativeRoot(char16_t letter) const {
  const int index = letterIndex(letter);
  if (index < 0 || roots_[index].empty()) return std::nullopt;
  return roots_[index];
}

DriveMap::Located DriveMap::locate(std::string_view native) const {
  int best = 25;
  size_t bestLength = 0;
  for (int i = 0; i < 25; ++i) {
    const std::string& root = roots_[i];
    // A letter mapped to the root itself never beats Z:.
    if (root.empty() || root == "/" || root.size() <= bestLength) continue;
    if (native.substr(0, root.size()) == root &&
        (native.size() == root.size() || native[root.size()] == '/')) {
      best = i;
      bestLength = root.size();
    }
  }
  // With no match bestLength stays 0, so "/home/u" gives Z: and "home/u".
  std::string_view rest = native.substr(bestLength);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return {static_cast<char16_t>(u'A' + best), std::string(rest)};
}

}  // namespace vix::winpath
