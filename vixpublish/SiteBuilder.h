// vixpublish build: a suite tree to an update site. The files of the tree go into a new build
// folder (packed as "ZIP!" and a QuickLZ block where that is smaller, or where a file itself
// begins with "ZIP!", which an installation would otherwise unpack), then the signed answer
// naming them replaces the old one in one rename; build folders that neither the new nor the
// previous answer names are removed last.
//
// The answer: the download base (URL), the expiry (EXPIRES, UTC), the list stamp (the build's
// time), one line per file (stamp, path, size and "sha256:" with the digest of the file as
// installed, separated by TABs), and the signature line, all lines ending in CR LF, in
// Windows-1252.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::publish {

struct BuildOptions {
  std::string suite;
  std::string site;
  std::string keyFile;
  std::string url{};  // the download base address
  int expiresDays = 30;
  int packLevel = 0;            // 0: no packing, else the QuickLZ level
  std::optional<Text> since{};  // only files whose stamp is this or later
};

struct BuildResult {
  size_t files = 0;
  size_t packed = 0;
  int64_t bytes = 0;      // as installed
  int64_t siteBytes = 0;  // as served
  Text listStamp;
  std::string keyId;
  std::string buildFolder;
  std::vector<std::string> leftOut;  // the screen server's output folders, not published
};

// PublishError, with the site as it was, when anything cannot be used or written.
BuildResult buildSite(const BuildOptions& pOptions);

}  // namespace vix::publish
