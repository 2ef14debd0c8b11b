/*
 * Checks and takes apart the addresses a site is built and verified against, and recognises build
 * folder names. parseDownloadBase refuses a --url whose path a site folder could not hold.
 * addressPath pulls the path out of any address and undoes its escapes, and servedPath then folds
 * that path the way a web server does. A verifier can therefore reach the very file a server would
 * send. isBuildFolder matches the names that kBuildPrefix starts.
 */
#include "vixpublish/SiteLayout.h"

#include <cctype>
#include <vector>

#include "vixpublish/PublishError.h"

namespace vix::publish {

namespace {

bool startsWithNoCase(const std::string& pText, const std::string& pStart) {
  if (pText.size() < pStart.size()) return false;
  for (size_t i = 0; i < pStart.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(pText[i])) != pStart[i]) return false;
  }
  return true;
}

// Returns -1 for anything that is not a hex digit, which lets addressPath keep a malformed escape
// as literal text.
int hexValue(char pChar) {
  if (pChar >= '0' && pChar <= '9') return pChar - '0';
  if (pChar >= 'a' && pChar <= 'f') return pChar - 'a' + 10;
  if (pChar >= 'A' && pChar <= 'F') return pChar - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> addressPath(const std::string& pAddress) {
  const size_t scheme = pAddress.find("://");
  // A "://" at position 0 means there is no scheme name before it.
  if (scheme == std::string::npos || scheme == 0) return std::nullopt;
  const size_t slash = pAddress.find('/', scheme + 3);
  if (slash == scheme + 3) return std::nullopt;
  std::string raw = slash == std::string::npos ? "/" : pAddress.substr(slash);
  raw = raw.substr(0, raw.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < raw.size(); ++i) {
    // An escape needs two hex digits after the "%": "/a%20b" gives "/a b", while a trailing "%4"
    // or "%zz" is copied as it stands.
    if (raw[i] == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
      path += char(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
      i += 2;
    } else {
      path += raw[i];
    }
  }
  return path;
}

DownloadBase parseDownloadBase(const std::string& pAddress) {
  if (!startsWithNoCase(pAddress, "https://") && !startsWithNoCase(pAddress, "http://")) {
    throw PublishError("--url " + pAddress + ": the download base must begin with https:// (or http://)");
  }
  DownloadBase base;
  base.address = pAddress;
  // The trailing "/" makes the path end in "/" and guarantees the find on the next lines succeeds.
  if (base.address.back() != '/') base.address += '/';
  const size_t host = base.address.find("://") + 3;
  const size_t slash = base.address.find('/', host);
  if (slash == host) throw PublishError("--url " + pAddress + ": the download base names no host");
  base.path = base.address.substr(slash);
  for (const char c : base.path) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) ||
          std::string_view("/-._~").find(c) != std::string_view::npos)) {
      throw PublishError(
          "--url " + pAddress +
          ": the download base's path may hold only letters, digits, \"/\", \"-\", \".\", \"_\" "
          "and \"~\"");
    }
  }
  // Walks the parts between slashes; because the path ends in "/", next is always found, and the
  // loop stops once at reaches that last "/". For "/a//b/", the empty part between the two slashes
  // is refused.
  for (size_t at = 0; at + 1 < base.path.size();) {
    const size_t next = base.path.find('/', at + 1);
    const std::string part = base.path.substr(at + 1, next - at - 1);
    if (part.empty() || part == "." || part == "..") {
      throw PublishError("--url " + pAddress +
                         ": the download base's path has an empty, \".\" or \"..\" part");
    }
    at = next;
  }
  return base;
}

std::optional<std::string> servedPath(const std::string& pPath) {
  if (pPath.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  bool folder = false;
  // "<=" lets a trailing "/" yield one last empty part, which marks the result as a folder. The
  // leading "/" yields an empty first part that is skipped.
  while (start <= pPath.size()) {
    size_t end = pPath.find('/', start);
    if (end == std::string::npos) end = pPath.size();
    const std::string part = pPath.substr(start, end - start);
    // Only the last part decides folder: "/a/b/.." gives "/a/", and "/a//b" gives "/a/b".
    folder = part.empty() || part == "." || part == "..";
    if (part == "..") {
      // A ".." with nothing left to remove climbs above the root, as in "/..".
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string served;
  for (const std::string& part : parts) served += "/" + part;
  // An input such as "/" or "/./" leaves no parts and gives "/".
  if (served.empty() || folder) served += "/";
  return served;
}

bool isBuildFolder(const std::string& pName) {
  // "files-" yyyymmdd "-" HHMMSS, and "-" and a number for a second build in the same second.
  const std::string prefix = kBuildPrefix;
  if (pName.rfind(prefix, 0) != 0) return false;
  const std::string rest = pName.substr(prefix.size());
  // After the prefix come eight digits, a "-" at index 8, then six digits, so at least 15
  // characters.
  if (rest.size() < 15 || rest[8] != '-') return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (i == 8) continue;
    if (i == 15) {
      // A sixteenth character must be "-" and must be followed by at least one digit; a bare
      // trailing "-" is refused.
      if (rest[i] != '-' || rest.size() == 16) return false;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
  }
  return true;
}

}  // namespace vix::publish
