// Where an update site's parts lie, below the folder a web server serves as the host's root:
// the answer at "update/updater.php" (the update check asks for "/update/updater.php" with its
// query, which a static server passes over), and the files of one build in a folder of their
// own below the download base's path, "files-yyyymmdd-HHMMSS", which the answer's URL line
// names. A new build never touches the files an earlier answer names, so a server serves
// either the old site whole or the new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vix::publish {

inline constexpr const char* kAnswerPath = "update/updater.php";
// The answer as it stands may be this large; anything larger is no answer of ours.
inline constexpr uint64_t kMostAnswerBytes = 64 * 1024 * 1024;
inline constexpr const char* kBuildPrefix = "files-";
// The lock a build holds on its site from its first look at the site to its last clean-up.
inline constexpr const char* kLockBaseName = ".vixpublish";
inline constexpr const char* kLockName = ".vixpublish.lock";
// The largest file an installation takes: its download refuses any larger body, and the
// sizes it adds up are 32-bit.
inline constexpr int64_t kMostFileBytes = 2147483647;

// A download base address: "https://" or "http://", a host, and a path that ends with "/".
struct DownloadBase {
  std::string address;  // as given, with a "/" added at its end
  std::string path;     // the path below the host, "/" first and last
};

// PublishError when pAddress is no such address or its path holds what a site folder cannot.
DownloadBase parseDownloadBase(const std::string& pAddress);

// The path part of an address ("/a/b" of "https://host:1/a/b"), its %XX escapes undone as a
// server undoes them; empty when pAddress has no "://" and host.
std::optional<std::string> addressPath(const std::string& pAddress);

// The path a web server serves for pPath (an address's path, "/" first, escapes undone): its
// "." and ".." parts removed and repeated "/" merged, as a server does before it looks for the
// file; nothing when a ".." part climbs above the root or the path holds a NUL, which no
// server serves from below its root.
std::optional<std::string> servedPath(const std::string& pPath);

// Whether pName is the name of a build folder.
bool isBuildFolder(const std::string& pName);

}  // namespace vix::publish
