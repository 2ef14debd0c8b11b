/*
 * Turns a raw request target into the path text the handler tests, and decides what may be served.
 * decodeRequestPath yields the decoded text, and methodAllowed and requestPathAllowed screen it.
 * virtualFolderMatches and joinPath map the path into a folder, and fileBelow resolves the result
 * on disk to a regular file inside that folder. mimeTypeOf and notFoundPage shape the answer, the
 * latter through htmlEscape. No function keeps state; each works only on its arguments and the
 * disk.
 */
#include "screenserver/server/RequestPaths.h"

#include <stdlib.h>

#include <memory>

#include "platform/os/FileStatus.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "suite/core/CoreString.h"

namespace vix::screenserver {

namespace {

// Returns -1 for a character that is no hex digit, which makes decodeRequestPath keep the whole
// escape as it stands.
int hexValue(char pChar) {
  if (pChar >= '0' && pChar <= '9') return pChar - '0';
  if (pChar >= 'a' && pChar <= 'f') return pChar - 'a' + 10;
  if (pChar >= 'A' && pChar <= 'F') return pChar - 'A' + 10;
  return -1;
}

// The canonical native path with every link followed; none when it does not exist.
std::optional<std::string> realPath(const std::string& pNative) {
  // realpath with a null buffer returns memory from malloc, so the holder releases it with free; a
  // failed lookup returns null and gives none.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(pNative.c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

}  // namespace

Text decodeRequestPath(std::string_view pRaw) {
  // Cutting at the first raw "?" before decoding keeps a decoded "%3F" inside the name rather than
  // starting a query.
  pRaw = pRaw.substr(0, pRaw.find('?'));
  std::string bytes;
  bytes.reserve(pRaw.size());
  for (size_t i = 0; i < pRaw.size(); ++i) {
    // An escape needs two characters after the "%": "%41" becomes "A", while "%4g" is copied byte
    // by byte.
    if (pRaw[i] == '%' && i + 2 < pRaw.size()) {
      const int high = hexValue(pRaw[i + 1]);
      const int low = hexValue(pRaw[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += pRaw[i];
  }
  return fromUtf8(bytes);
}

std::string_view allowedMethods(const Text& pPath) {
  // Must name exactly what methodAllowed accepts for the same path, since this text fills the
  // Allow header of a 405 answer.
  return pPath == u"\\send" ? "POST" : "GET, HEAD";
}

bool methodAllowed(std::string_view pMethod, const Text& pPath) {
  if (pPath == u"\\send") return pMethod == "POST";
  return pMethod == "GET" || pMethod == "HEAD";
}

bool requestPathAllowed(const Text& pPath) {
  for (char16_t c : pPath) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  // Refuses ".." anywhere in the text, even inside a single name such as "a..b".
  if (pPath.find(u"..") != Text::npos) return false;
  TextView inner(pPath);
  if (!inner.empty() && inner.front() == u'\\') inner.remove_prefix(1);
  if (!inner.empty() && inner.back() == u'\\') inner.remove_suffix(1);
  // A path that is only "\" or empty names the folder itself and passes.
  if (inner.empty()) return true;
  for (;;) {
    const size_t next = inner.find(u'\\');
    const TextView part = inner.substr(0, next);
    // For "\a\\b" the middle part is empty and refused; for "\c:x" the colon refuses it.
    if (part.empty() || part.find(u':') != TextView::npos) return false;
    if (next == TextView::npos) return true;
    inner.remove_prefix(next + 1);
  }
}

bool virtualFolderMatches(const Text& pPath, const Text& pName) {
  // An empty name would match every path, so it matches none.
  if (pName.empty() || pPath.size() < pName.size()) return false;
  if (upper(TextView(pPath).substr(0, pName.size())) != upper(pName)) return false;
  // The next character must be a separator: "\pictures" matches "\Pictures\a.jpg" but not
  // "\picturesX\a.jpg".
  return pPath.size() == pName.size() || pPath[pName.size()] == u'\\';
}

Text joinPath(const Text& pFolder, const Text& pRest) {
  return winpath::joinPath(pFolder, pRest);
}

std::optional<std::string> fileBelow(const Text& pFile, const Text& pRoot) {
  // Checked on the requested name first; the resolved name is checked again further down, after
  // links are followed.
  if (upper(core().text().extension(pFile)) == u"DIR") return std::nullopt;
  std::string file, root;
  // A path that cannot be turned into native form is answered as missing.
  try {
    file = winpath::toNative(pFile);
    root = winpath::toNative(pRoot);
  } catch (const VixError&) {
    return std::nullopt;
  }
  const std::optional<std::string> realFile = realPath(file);
  const std::optional<std::string> realRoot = realPath(root);
  if (!realFile || !realRoot) return std::nullopt;
  // The prefix ends in "/" so a root "/srv/web" does not contain "/srv/webx/a"; a root of "/"
  // already ends in one.
  const std::string prefix = *realRoot == "/" ? "/" : *realRoot + "/";
  // Matching the prefix with equal length would mean the folder itself, not a file below it.
  if (realFile->compare(0, prefix.size(), prefix) != 0 || realFile->size() == prefix.size())
    return std::nullopt;
  // The link's target may carry the refused extension under an innocent name.
  if (realFile->size() >= 4 && upper(fromUtf8(realFile->substr(realFile->size() - 4))) == u".DIR")
    return std::nullopt;
  // Only a regular file passes; folders and other entries are refused after all link checks.
  if (!os::isFile(*realFile)) return std::nullopt;
  return realFile;
}

std::string mimeTypeOf(const Text& pFile) {
  const Text extension = core().text().extension(pFile);
  const Text key = upper(extension);
  if (key == u"JPG" || key == u"JPEG") return "image/jpeg";
  if (key == u"GIF") return "image/gif";
  if (key == u"PNG") return "image/png";
  if (key == u"HTM" || key == u"HTML") return "text/html";
  // Any other extension becomes a text type in lower case, so "a.CSS" is served as "text/css".
  return "text/" + toUtf8(lower(extension));
}

std::string htmlEscape(const Text& pText) {
  std::string out;
  // Escaping runs on UTF-8 bytes: every byte of a multi-byte character is 0x80 or above and passes
  // through unchanged.
  for (char c : toUtf8(pText)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string notFoundPage(const Text& pPath) {
  return "<html><body>File " + htmlEscape(pPath) + " not found</body></html>";
}

}  // namespace vix::screenserver
