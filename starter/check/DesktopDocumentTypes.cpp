/*
 * Registers Vix document types with the freedesktop desktop for one user. For an id and extension,
 * bind writes three things: a shared-mime-info package below dataHome_/mime/packages, a hidden
 * desktop entry below dataHome_/applications that starts the starter with the id and the file, and
 * a line in the [Default Applications] group of configHome_/mimeapps.list. unbind undoes the
 * three, deleting the files only when they carry this type's key marker and the list line only
 * when it names this entry first. Writing or removing a package sets mimeChanged_, and the
 * destructor then runs update-mime-database once over dataHome_/mime.
 */
#include "starter/check/DesktopDocumentTypes.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/os/FileRead.h"
#include "platform/os/FileStatus.h"
#include "platform/os/FileTools.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/ProcessStart.h"
#include "winui/services/PlatformFolders.h"

namespace vix::starter {

namespace {

// Matched only at the start of a line with nothing but blanks after it; sizeof - 1 is its length
// without the terminator.
constexpr char kDefaultGroup[] = "[Default Applications]";
// mimeapps.list and our own small files; anything larger is no file of ours to edit.
constexpr uint64_t kReadLimit = 1 << 20;

// Only called on bindable texts, which are ASCII.
std::string lowerAscii(const Text& pText) {
  // Shifts only A to Z; every other character is narrowed to one byte as it stands.
  std::string result;
  for (const char16_t c : pText) {
    result += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
  }
  return result;
}

// The key the markers carry: id "Text" and extension "VXT" give "vixtextvxt".
std::string typeKey(const Text& pId, const Text& pExtension) {
  return lowerAscii(u"Vix" + pId + pExtension);
}

// Escapes the characters that matter in XML element text and in double-quoted attributes.
std::string xmlText(const std::string& pText) {
  std::string result;
  for (const char c : pText) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '"':
        result += "&quot;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

// A desktop entry's string value: control characters become blanks, the backslash escaped.
std::string entryString(const std::string& pText) {
  // A name holding a tab and a backslash, for example, comes out with a blank and a doubled
  // backslash.
  std::string result;
  for (const char c : pText) {
    if (c == '\\') {
      result += "\\\\";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      result += ' ';
    } else {
      result += c;
    }
  }
  return result;
}

// One quoted argument of an Exec line, before the value's own escaping.
std::string execArgument(const std::string& pText) {
  // Quotes the starter path as one Exec argument and doubles % so it is not read as a field code:
  // /opt/a$b becomes "/opt/a\$b". bind then passes the result through entryString, which doubles
  // each backslash again, because string values are unescaped before the Exec line is split.
  std::string result = "\"";
  for (const char c : pText) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') result += '\\';
    result += c == '%' ? std::string("%%") : std::string(1, c);
  }
  return result + "\"";
}

// Any outcome but a full read gives nullopt, e.g. a missing, oversized or non-regular file.
std::optional<std::string> readSmall(const std::string& pPath) {
  os::WholeFile file = os::readRegularFile(pPath, kReadLimit);
  if (file.outcome != os::WholeFile::Outcome::read) return std::nullopt;
  return std::move(file.bytes);
}

bool writeFile(const std::string& pPath, const std::string& pBytes) {
  // Every path passed here holds a '/', so this is its folder, created with mode 0700 when
  // missing; trap turns a throwing replaceFile into false.
  const std::string folder = pPath.substr(0, pPath.rfind('/'));
  if (!os::makeFolders(folder, 0700)) return false;
  return trap("starter", [&] { os::replaceFile(pPath, pBytes); });
}

// A final newline adds no empty last line: "a\n\nb\n" gives {a, "", b}. Carriage returns stay in
// the lines.
std::vector<std::string> splitLines(const std::string& pText) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < pText.size()) {
    const size_t end = pText.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(pText.substr(start));
      break;
    }
    lines.push_back(pText.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& pLines) {
  std::string text;
  // Each line gets its own newline, so a rewritten file always ends in one.
  for (const std::string& line : pLines) text += line + "\n";
  return text;
}

bool isGroup(const std::string& pLine) {
  // Any line starting with '[' opens a group and so ends the default one.
  return !pLine.empty() && pLine.front() == '[';
}

bool isBlank(const std::string& pLine) {
  return pLine.find_first_not_of(" \t\r") == std::string::npos;
}

// The key of a "key=value" line, without the blanks around it.
std::string keyOf(const std::string& pLine) {
  // " MimeType = x" gives "MimeType"; a line with no '=' or nothing before it gives an empty key.
  const size_t equals = pLine.find('=');
  if (equals == std::string::npos) return {};
  const size_t first = pLine.find_first_not_of(" \t");
  const size_t last = pLine.find_last_not_of(" \t", equals - 1);
  return first == std::string::npos || last == std::string::npos || first > last || first >= equals
             ? std::string()
             : pLine.substr(first, last - first + 1);
}

// The first desktop entry a "type=a.desktop;b.desktop;" line names.
std::string firstValueOf(const std::string& pLine) {
  // Callers pass only lines whose key matched, so an '=' is there: "t= a.desktop;b.desktop;" gives
  // "a.desktop".
  std::string value = pLine.substr(pLine.find('=') + 1);
  value.erase(0, value.find_first_not_of(" \t"));
  return value.substr(0, value.find_first_of(";\r \t"));
}

// The line range [begin, end) of the default group's entries; begin == 0 when there is none.
std::pair<size_t, size_t> defaultGroup(const std::vector<std::string>& pLines) {
  // When a group is found, begin is the line after the header and so at least 1, which lets 0 mean
  // none. With the header at index 2 of five lines and no later group, the result is {3, 5}.
  for (size_t i = 0; i < pLines.size(); ++i) {
    if (pLines[i].rfind(kDefaultGroup, 0) != 0 || !isBlank(pLines[i].substr(sizeof kDefaultGroup - 1)))
      continue;
    size_t end = i + 1;
    while (end < pLines.size() && !isGroup(pLines[end])) ++end;
    return {i + 1, end};
  }
  return {0, 0};
}

// True when one of the file's lines ends with the marker and the type key.
bool namesKey(const std::string& pText, const std::string& pMarker, const std::string& pKey) {
  // Each line is trimmed and lowered before the whole-line compare, so the "X-Vix-Document-Type="
  // that bind writes matches the lowercase marker.
  for (std::string line : splitLines(pText)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    line.erase(0, line.find_first_not_of(" \t"));
    std::transform(line.begin(), line.end(), line.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (line == pMarker + pKey) return true;
  }
  return false;
}

constexpr char kEntryMarker[] = "x-vix-document-type=";
constexpr char kPackageMarker[] = "<!-- vix document type ";

}  // namespace

DesktopDocumentTypes::DesktopDocumentTypes() : DesktopDocumentTypes(xdgDataHome(), xdgConfigHome()) {}

DesktopDocumentTypes::DesktopDocumentTypes(std::string pDataHome, std::string pConfigHome)
    : dataHome_(std::move(pDataHome)), configHome_(std::move(pConfigHome)) {}

DesktopDocumentTypes::~DesktopDocumentTypes() {
  // Runs only when a package went in or out, and only when the tool is on the search path.
  if (!mimeChanged_) return;
  const std::string tool = findOnSearchPath("update-mime-database");
  if (tool.empty()) return;
  // A tool that cannot run leaves the types to the next rebuild of the database.
  trap("starter", [&] { waitForExit(startProgram(tool, {fromUtf8(dataHome_ + "/mime")})); });
}

bool DesktopDocumentTypes::bindable(const Text& pPart) {
  // An empty part is never bindable.
  return !pPart.empty() && std::all_of(pPart.begin(), pPart.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-';
  });
}

// "VXT" gives "application/x-vix-vxt".
std::string DesktopDocumentTypes::mimeType(const Text& pExtension) {
  return "application/x-vix-" + lowerAscii(pExtension);
}

// Id "Text" and extension "VXT" give "vix.text.vxt.desktop".
std::string DesktopDocumentTypes::entryName(const Text& pId, const Text& pExtension) {
  return "vix." + lowerAscii(pId) + "." + lowerAscii(pExtension) + ".desktop";
}

std::string DesktopDocumentTypes::packagePath(const Text& pExtension) const {
  return dataHome_ + "/mime/packages/vix." + lowerAscii(pExtension) + ".xml";
}

std::string DesktopDocumentTypes::entryPath(const Text& pId, const Text& pExtension) const {
  return dataHome_ + "/applications/" + entryName(pId, pExtension);
}

std::string DesktopDocumentTypes::mimeappsPath() const {
  return configHome_ + "/mimeapps.list";
}

void DesktopDocumentTypes::bind(const Text& pId, const Text& pName, const Text& pExtension,
                                const std::string& pStarter) {
  // An empty home or starter, or a part outside the bindable set, means nothing is written at all.
  if (dataHome_.empty() || configHome_.empty() || pStarter.empty() || !bindable(pId) ||
      !bindable(pExtension)) {
    return;
  }
  const std::string key = typeKey(pId, pExtension);
  const std::string name = toUtf8(pName);
  const std::string comment = name + " " + toUtf8(pExtension) + " Datei";
  const std::string type = mimeType(pExtension);

  // Our glob outweighs the common one (50), as "." + EXT replaces any earlier binding.
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      type +
      "\">\n"
      "    " +
      kPackageMarker + key +
      " -->\n"
      "    <comment>" +
      xmlText(comment) +
      "</comment>\n"
      "    <glob pattern=\"*." +
      lowerAscii(pExtension) +
      "\" weight=\"60\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  // mimeChanged_ is set only when the package was written.
  if (writeFile(packagePath(pExtension), package)) mimeChanged_ = true;

  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      entryString(name) +
      "\n"
      "Comment=" +
      entryString(comment) +
      "\n"
      "Exec=" +
      entryString(execArgument(pStarter)) + " " + toUtf8(pId) +
      " %f\n"
      "MimeType=" +
      type +
      ";\n"
      "NoDisplay=true\n"
      "X-Vix-Document-Type=" +
      key + "\n";
  // Without its entry the list is left untouched, so it never names an entry that is missing.
  if (!writeFile(entryPath(pId, pExtension), entry)) return;

  std::vector<std::string> lines;
  // A missing list leaves lines empty, and a new file is written.
  if (const auto text = readSmall(mimeappsPath())) {
    lines = splitLines(*text);
  } else if (os::regularFileStamp(mimeappsPath())) {
    return;  // there but not readable: never replaced by a file that lost its lines
  }
  // For example "application/x-vix-vxt=vix.text.vxt.desktop;".
  const std::string line = type + "=" + entryName(pId, pExtension) + ";";
  auto [begin, end] = defaultGroup(lines);
  if (begin == 0) {
    // A new group goes at the end, after one blank line unless the file already ends in one.
    if (!lines.empty() && !isBlank(lines.back())) lines.emplace_back();
    lines.emplace_back(kDefaultGroup);
    lines.push_back(line);
  } else {
    const auto found = std::find_if(lines.begin() + begin, lines.begin() + end,
                                    [&](const std::string& l) { return keyOf(l) == type; });
    // An existing line for this type is replaced whole, including any other entries named on it.
    if (found != lines.begin() + end) {
      *found = line;
    } else {
      // A new line goes before the group's trailing blanks, keeping the gap before the next group.
      size_t at = end;
      while (at > begin && isBlank(lines[at - 1])) --at;
      lines.insert(lines.begin() + at, line);
    }
  }
  writeFile(mimeappsPath(), joinLines(lines));
}

void DesktopDocumentTypes::unbind(const Text& pId, const Text& pExtension) {
  if (dataHome_.empty() || configHome_.empty() || !bindable(pId) || !bindable(pExtension)) return;
  const std::string key = typeKey(pId, pExtension);

  const std::string entry = entryPath(pId, pExtension);
  // Only an entry carrying this key's marker is deleted, so a file of the same name without it
  // stays.
  if (const auto text = readSmall(entry); text && namesKey(*text, kEntryMarker, key)) os::removeFile(entry);

  const std::string package = packagePath(pExtension);
  if (const auto text = readSmall(package); text && namesKey(*text, kPackageMarker, key + " -->")) {
    // mimeChanged_ is set only after a removal that succeeded.
    if (os::removeFile(package)) mimeChanged_ = true;
  }

  const auto text = readSmall(mimeappsPath());
  if (!text) return;
  std::vector<std::string> lines = splitLines(*text);
  auto [begin, end] = defaultGroup(lines);
  if (begin == 0) return;
  const std::string type = mimeType(pExtension);
  const std::string name = entryName(pId, pExtension);
  const auto found = std::find_if(lines.begin() + begin, lines.begin() + end, [&](const std::string& l) {
    // The line goes only when its first entry is ours; a default that points at another
    // application stays.
    return keyOf(l) == type && firstValueOf(l) == name;
  });
  if (found == lines.begin() + end) return;
  lines.erase(found);
  // end moves down with the erased line so the range still covers the group.
  --end;
  // A default group that only our lines filled goes with them, and so does a file left empty.
  if (std::all_of(lines.begin() + begin, lines.begin() + end, isBlank)) {
    // begin - 1 is the header, erased together with the blank lines left below it.
    lines.erase(lines.begin() + begin - 1, lines.begin() + end);
    while (!lines.empty() && isBlank(lines.back())) lines.pop_back();
  }
  // A list left all blank is deleted rather than written empty.
  if (std::all_of(lines.begin(), lines.end(), isBlank)) {
    os::removeFile(mimeappsPath());
  } else {
    writeFile(mimeappsPath(), joinLines(lines));
  }
}

}  // namespace vix::starter
