// vixpublish verify: a site checked as an installation with the given trusted keys reads it,
// so that a publisher sees a broken site before the installations do: the answer's signature
// and expiry, its list stamp, and for every file line its path, stamp and size, the file at
// the address the download loop asks for, unpacked when it is served packed, and its size and
// digest as installed.
#pragma once

#include <string>
#include <vector>

namespace vix::publish {

struct VerifyReport {
  std::vector<std::string> problems;  // each makes installations refuse the site or a file
  std::vector<std::string> notes;     // worth knowing, no fault
  size_t files = 0;
  std::string keyId;
  std::string expires;
  bool good() const { return problems.empty(); }
};

// pKeysFile: "KEYID BASE64" lines as the machine value UpdateKeys holds them; empty lines and
// lines beginning with "#" are passed over. PublishError when the keys cannot be read.
VerifyReport verifySite(const std::string& pSite, const std::string& pKeysFile);

}  // namespace vix::publish
