// The version number of a Windows executable or library, read from the "FileVersion" text in
// the version resource of its PE image. Files come from outside: every offset and size taken
// from them is checked before use, and a file that is no PE image has no version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vix::pe {

// The first three dot-separated fields of a version text; the fourth is never used.
struct VersionFields {
  int32_t a = 0, b = 0, c = 0;
  bool isZero() const { return a == 0 && b == 0 && c == 0; }
  // (a * 100 + b) * 1000 + c; the overflow error 6 beyond the 32-bit range.
  int32_t number() const;
  bool operator==(const VersionFields&) const = default;
};

// Field by field, so that 6.1.7601 is older than 6.2.0 (which the single number cannot
// tell): -1 when `x` is older, 1 when newer, 0 when equal.
int compareVersions(const VersionFields& x, const VersionFields& y);

// The two readings of a version block: its 16-bit "Version" key and its single-byte
// "FileVersion" key. A reading that found nothing has taken the other's fields.
struct VersionReading {
  VersionFields wide;
  VersionFields narrow;
  int32_t number() const;        // the larger of the two numbers
  VersionFields newest() const;  // the newer of the two by compareVersions
};

VersionReading readVersionBlock(std::string_view block);

// The version resource (VS_VERSIONINFO block) of a PE image, as its bytes; nullopt when the
// image is damaged, is no PE image or has no version resource.
std::optional<std::string> versionBlock(std::span<const uint8_t> image);
// The same for a file by its native path; a missing or unreadable file, a folder or any
// other file gives nullopt. Only the pieces it needs are read from the file.
std::optional<std::string> versionBlockOfFile(const std::string& nativePath);

// The version number of a PE image or file; 0 without version information.
int32_t versionNumber(std::span<const uint8_t> image);
int32_t fileVersionNumber(const std::string& nativePath);
// The newer reading of a file's version, for comparisons; 0.0.0 without version information.
VersionFields fileVersion(const std::string& nativePath);

}  // namespace vix::pe
