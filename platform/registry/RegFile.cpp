/*
 * Reads and writes registry files in regedit's text form. On import the bytes are decoded
 * (UTF-16LE with its mark, UTF-8 with or without its mark, else ANSI) and split into lines, and
 * the header picks the format. Then Importer walks the lines: each key line closes the key opened
 * before it and opens, creates or deletes the next, and each value line acts on that key according
 * to state_. What is passed over or fails is gathered as issues, each with its line. On export,
 * exportKey walks the tree depth first into one text, which exportReg encodes as ANSI for REGEDIT4
 * or as UTF-16LE with a mark for version 5, and exportRegFile writes it by replacing the file.
 */
#include "platform/registry/RegFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"

namespace vix::registry {

namespace {

// importRegFile checks the size against this bound before anything is allocated.
constexpr size_t kMaxFileSize = 64u << 20;
const Text kVersion5Header = u"Windows Registry Editor Version 5.00";
const Text kRegedit4Header = u"REGEDIT4";

// Only space and tab count as blanks; any other white space is part of the text.
bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

TextView trimLeft(TextView t) {
  while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
  return t;
}

TextView trimRight(TextView t) {
  while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
  return t;
}

bool startsWithNoCase(TextView text, TextView prefix) {
  // Compares upper-cased forms, so "DWORD:" matches the prefix "dword:".
  return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

// Answers -1 for anything that is not a hex digit; readHexNumber refuses the whole number then.
int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Valid UTF-8 with at least one byte above 0x7F.
bool looksLikeUtf8(std::string_view bytes) {
  // Stays false for text that is all ASCII, so such text goes to fromAnsi. For example "é" as C3
  // A9 gives n = 1, A9 is a continuation byte, and multi becomes true.
  bool multi = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    // C0 and C1 are refused as two-byte leads, and lead bytes above F4 fall through to the
    // refusal.
    if ((b & 0xE0) == 0xC0 && b >= 0xC2)
      n = 1;
    else if ((b & 0xF0) == 0xE0)
      n = 2;
    else if ((b & 0xF8) == 0xF0 && b <= 0xF4)
      n = 3;
    else
      return false;
    for (size_t k = 1; k <= n; ++k) {
      // A sequence cut off by the end of the bytes counts as invalid.
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    multi = true;
    i += n + 1;
  }
  return multi;
}

// The marks are tried first, then a guess at UTF-8, and only then ANSI.
Text decodeFile(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    Text out;
    out.reserve(bytes.size() / 2);
    // Reads little-endian pairs after the two-byte mark; an odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  // The UTF-8 mark is stripped and the rest is decoded.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return fromUtf8(bytes.substr(3));
  if (looksLikeUtf8(bytes)) return fromUtf8(bytes);
  return fromAnsi(bytes);
}

// Lines end in CR LF, LF or a CR alone.
std::vector<Text> splitLines(const Text& text) {
  // The result always has at least one element: empty text gives one empty line, which run()
  // treats as an empty file. "a\r\nb" gives "a" and "b", while "a\r\r\nb" gives "a", "" and "b".
  std::vector<Text> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of(u"\r\n", start);
    if (end == Text::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    // A CR LF pair is passed over as one line end; a CR alone ends a line by itself.
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
}

// After a value or key: nothing but blanks or a comment.
bool onlyTrailer(TextView rest) {
  rest = trimLeft(rest);
  return rest.empty() || rest.front() == u';';
}

enum class Quoted { kOk, kUnterminated, kNulEscape };

// A quoted text at the start of `t` ("..." with \\ and \" escapes); `t` moves past it. "\0" is
// refused, as regedit refuses it; any other backslash stands for itself.
Quoted readQuoted(TextView& t, Text* out) {
  out->clear();
  // Starts at 1 because t[0] is the opening quote, which every caller has checked.
  for (size_t i = 1; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c == u'\\' && i + 1 < t.size() && (t[i + 1] == u'\\' || t[i + 1] == u'"')) {
      out->push_back(t[++i]);
    } else if (c == u'\\' && i + 1 < t.size() && t[i + 1] == u'0') {
      return Quoted::kNulEscape;
    } else if (c == u'"') {
      // Leaves `t` right after the closing quote, so the caller can check what follows.
      t.remove_prefix(i + 1);
      return Quoted::kOk;
    } else {
      out->push_back(c);
    }
  }
  return Quoted::kUnterminated;
}

// The cap on digits keeps an 8-digit value inside uint32_t. No sign or 0x prefix is read; "1f"
// gives 31.
std::optional<uint32_t> readHexNumber(TextView t, size_t maxDigits) {
  if (t.empty() || t.size() > maxDigits) return std::nullopt;
  uint32_t v = 0;
  for (char16_t c : t) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return v;
}

// "11,22,33" with an optional comma at the end; nothing at all is no bytes.
bool readHexBytes(TextView t, std::string* out) {
  // Bytes are appended to `out` and never cleared, so each continuation line adds to the same
  // value.
  if (t.empty()) return true;
  // Only one trailing comma is dropped: "11,,22" yields an empty token and is refused.
  if (t.back() == u',') t.remove_suffix(1);
  size_t start = 0;
  while (true) {
    const size_t end = t.find(u',', start);
    const TextView token =
        trimRight(trimLeft(t.substr(start, end == TextView::npos ? TextView::npos : end - start)));
    // Each token has one or two hex digits with blanks around it allowed; "a" gives 0x0a.
    const auto v = readHexNumber(token, 2);
    if (!v) return false;
    out->push_back(static_cast<char>(*v));
    if (end == TextView::npos) return true;
    start = end + 1;
  }
}

// Data of these types is kept as ANSI bytes. Version 5 files carry it as UTF-16LE, and import and
// export convert between the two.
bool isUtf16StringType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// One Importer per import. It holds the decoded lines, the line being read and the key handle
// opened by the last key line; the destructor closes that handle however run() returns.
class Importer {
 public:
  explicit Importer(Registry& registry) : registry_(registry) {}
  ~Importer() { closeCurrent(); }

  ImportResult run(std::string_view bytes) {
    lines_ = splitLines(decodeFile(bytes));
    // splitLines turns empty text into a single empty line.
    if (lines_.size() == 1 && lines_[0].empty()) return refuse(0, "The file is empty.");
    // The header must be the first line; blanks before it are allowed, an empty line is not.
    const TextView header = trimRight(trimLeft(lines_[0]));
    // Exact and case-sensitive once the blanks at both ends are trimmed.
    if (header == kVersion5Header) {
      version5_ = true;
    } else if (header == kRegedit4Header) {
    } else if (header == u"REGEDIT") {
      return refuse(1, "The file is in the Windows 3.1 format (\"REGEDIT\"), which is not read.");
    } else if (header.substr(0, 7) == u"REGEDIT") {
      // regedit accepts such a header and imports nothing from the file.
      skip(1, "The header \"" + toUtf8(header) + "\" names no format that is read; nothing is imported.");
      return std::move(result_);
    } else {
      return refuse(1, "The file is not a registry file.");
    }
    // line_ is a member so that readHexData can move it past continuation lines; the ++ then steps
    // beyond the last line that was used.
    for (line_ = 1; line_ < lines_.size(); ++line_) {
      const TextView line = trimLeft(lines_[line_]);
      if (line.empty() || line.front() == u';') continue;
      if (line.front() == u'[')
        keyLine(line);
      else if (line.front() == u'"' || line.front() == u'@')
        valueLine(line);
      else
        skip(lineNumber(), "The line is neither a key nor a value.");
    }
    return std::move(result_);
  }

 private:
  // Where the key lines leave the value lines that follow them.
  enum class KeyState { kNone, kOpen, kDeleted, kFailed };

  // line_ counts from 0, while messages count from 1.
  int lineNumber() const { return static_cast<int>(line_ + 1); }

  // refuse ends the whole import. fail marks the result as not ok but the import goes on. skip
  // only notes the line and leaves ok as it was.
  ImportResult refuse(int line, std::string message) {
    result_.ok = false;
    result_.issues.push_back({line, false, std::move(message)});
    return std::move(result_);
  }
  void skip(int line, std::string message) { result_.issues.push_back({line, true, std::move(message)}); }
  void fail(int line, std::string message) {
    result_.ok = false;
    result_.issues.push_back({line, false, std::move(message)});
  }

  void closeCurrent() {
    if (current_) registry_.closeKey(current_);
    current_ = 0;
  }

  void keyLine(TextView line) {
    // state_ is set to kFailed before any check, so each early skip makes the values that follow
    // name this key line.
    closeCurrent();
    state_ = KeyState::kFailed;
    keyLine_ = lineNumber();
    // rfind keeps a ']' that belongs to a key name; after the last ']' only blanks or a comment
    // may follow.
    const size_t close = line.rfind(u']');
    if (close == TextView::npos || !onlyTrailer(line.substr(close + 1)))
      return skip(lineNumber(), "The key line lacks its closing bracket.");
    TextView path = line.substr(1, close - 1);
    const bool remove = !path.empty() && path.front() == u'-';
    if (remove) path.remove_prefix(1);
    if (!path.empty() && isBlank(path.front()))
      return skip(lineNumber(), "The key name begins with a blank.");
    // Any number of backslashes at the end still name the key itself.
    while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    HKEY hive = 0;
    Text subKey;
    if (!parseKeyText(path, &hive, &subKey))
      return skip(lineNumber(), "The key does not begin with a known hive name.");
    if (remove) {
      if (subKey.empty()) return skip(lineNumber(), "A hive root cannot be deleted.");
      const int32_t rc = registry_.deleteTree(hive, subKey);
      // A malformed path is skipped, not counted as a failure.
      if (rc == kBadPathname || rc == kInvalidParameter)
        return skip(lineNumber(), "The key path holds an empty or overlong name.");
      state_ = KeyState::kDeleted;
      // Deleting a key that is not there is no failure. state_ stays kDeleted even when the delete
      // fails, so the values under it are passed over silently.
      if (rc != kSuccess && rc != kFileNotFound)
        fail(lineNumber(), "The key cannot be deleted: " + registry_.message(rc));
      return;
    }
    // The handle stays open in current_ until the next key line or the destructor.
    const int32_t rc = registry_.createKey(hive, subKey, &current_);
    if (rc != kSuccess) {
      current_ = 0;
      if (rc == kBadPathname || rc == kInvalidParameter)
        return skip(lineNumber(), "The key path holds an empty or overlong name.");
      return fail(lineNumber(), "The key cannot be created: " + registry_.message(rc));
    }
    state_ = KeyState::kOpen;
  }

  void valueLine(TextView t) {
    // The line where the value begins. readHexData may move line_ further, so later messages about
    // the data use lineNumber().
    const int first = lineNumber();
    Text name;
    // "@" names the default value, so `name` stays empty.
    if (t.front() == u'@') {
      t.remove_prefix(1);
    } else {
      const Quoted q = readQuoted(t, &name);
      if (q == Quoted::kNulEscape) return skip(first, "The value name holds the escape \"\\0\".");
      if (q != Quoted::kOk) return skip(first, "The value name lacks its closing quote.");
    }
    t = trimLeft(t);
    if (t.empty() || t.front() != u'=') return skip(first, "The value name is not followed by \"=\".");
    t = trimLeft(t.substr(1));

    uint32_t type = 0;
    std::string data;
    bool remove = false;
    std::string problem;
    // "name"=- deletes the value.
    if (!t.empty() && t.front() == u'-') {
      if (!onlyTrailer(t.substr(1))) return skip(first, "Unexpected text after \"-\".");
      remove = true;
    } else if (!t.empty() && t.front() == u'"') {
      Text text;
      const Quoted q = readQuoted(t, &text);
      if (q == Quoted::kNulEscape) return skip(first, "The text holds the escape \"\\0\".");
      if (q != Quoted::kOk) return skip(first, "The text lacks its closing quote.");
      if (!onlyTrailer(t)) return skip(first, "Unexpected text after the closing quote.");
      type = kRegSz;
      data = stringData(text);
    } else if (startsWithNoCase(t, u"dword:")) {
      t = trimLeft(t.substr(6));
      // The digits run up to a ';' with trailing blanks dropped. "dword:0000001f ; x" gives 31;
      // nine digits are refused.
      const auto v = readHexNumber(trimRight(t.substr(0, t.find(u';'))), 8);
      if (!v) return skip(first, "The dword data is not a hexadecimal number of 1 to 8 digits.");
      type = kRegDword;
      data = dwordData(*v);
    } else if (startsWithNoCase(t, u"hex")) {
      t.remove_prefix(3);
      type = kRegBinary;
      if (!t.empty() && t.front() == u'(') {
        const size_t close = t.find(u')');
        if (close == TextView::npos)
          return skip(first, "The type of the hex data lacks its closing parenthesis.");
        // An explicit type in hex, e.g. "hex(7b):" gives type 123; plain "hex:" stays kRegBinary.
        const auto n = readHexNumber(t.substr(1, close - 1), 8);
        if (!n) return skip(first, "The type of the hex data is not a hexadecimal number of 1 to 8 digits.");
        type = *n;
        t.remove_prefix(close + 1);
      }
      if (t.empty() || t.front() != u':') return skip(first, "The hex data lacks its colon.");
      // readHexData has already noted why the value is skipped.
      if (!readHexData(t.substr(1), &data)) return;
      // Version 5 files carry these types as UTF-16LE bytes; 41,00,42,00 becomes "AB".
      if (version5_ && isUtf16StringType(type)) {
        // The data may span lines, so the message names the current line.
        if (data.size() % 2) return skip(lineNumber(), "The UTF-16 text data has an odd number of bytes.");
        Text text;
        for (size_t k = 0; k < data.size(); k += 2)
          text.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[k]) |
                                               (static_cast<unsigned char>(data[k + 1]) << 8)));
        data = toAnsi(text);
      }
      // Text data is stored with its terminating NUL, added where the file leaves it out.
      if (isUtf16StringType(type) && !data.empty() && data.back() != '\0') data.push_back('\0');
    } else {
      return skip(first, "The value data has an unknown form.");
    }
    // The key state is checked only after the data is parsed, so the continuation lines of a
    // dropped value are still used up and are not read as stray lines.
    switch (state_) {
      case KeyState::kNone:
        return skip(first, "The value stands before any key.");
      case KeyState::kFailed:
        return skip(first, "The value belongs to the key on line " + std::to_string(keyLine_) +
                               ", which was not opened.");
      case KeyState::kDeleted:
        return;  // values of a deleted key are passed over, as regedit does
      case KeyState::kOpen:
        break;
    }
    const int32_t rc =
        remove ? registry_.deleteValue(current_, name) : registry_.setValue(current_, name, type, data);
    // Deleting a value that is missing is no failure.
    if (rc == kSuccess || (remove && rc == kFileNotFound)) return;
    // This result is reported as a skip, in resultMessage's words instead of the registry's.
    if (rc == kInvalidParameter) return skip(first, "The value cannot be written: " + resultMessage(rc));
    fail(first, (remove ? "The value cannot be deleted: " : "The value cannot be written: ") +
                    registry_.message(rc));
  }

  // The bytes after "hex:" or "hex(N):", continued over the next lines while a line ends in a
  // comma and a backslash (a comment may follow it). Blank lines and comment lines inside are
  // passed over; any other line is data, and a bad one costs the value and itself. A file that
  // ends inside the continuation keeps the bytes read so far. False when the value is skipped.
  bool readHexData(TextView segment, std::string* data) {
    // Index of the line where the value starts, used to word messages and to allow the empty first
    // segment.
    const size_t first = line_;
    while (true) {
      // A comment after ';' is cut off first, then the blanks at both ends.
      segment = trimRight(trimLeft(segment.substr(0, segment.find(u';'))));
      const bool continued = !segment.empty() && segment.back() == u'\\';
      if (continued) {
        segment = trimRight(segment.substr(0, segment.size() - 1));
        // "hex:\" with no bytes before the backslash is allowed on the first line only, so the
        // data can start on the next line.
        const bool emptyStart = segment.empty() && line_ == first;
        if (!emptyStart && (segment.empty() || segment.back() != u','))
          return skipHex(first, "The continued hex data lacks a comma before the backslash.");
      }
      if (!readHexBytes(segment, data))
        return skipHex(first, "The hex data holds something other than bytes.");
      if (!continued) return true;
      // Looks for the next line that is neither blank nor a comment.
      size_t next = line_ + 1;
      while (next < lines_.size()) {
        const TextView l = trimLeft(lines_[next]);
        if (!l.empty() && l.front() != u';') break;
        ++next;
      }
      // The file ends inside the continuation: line_ is set to the last line so run() stops, and
      // the bytes read so far are kept.
      if (next == lines_.size()) {
        line_ = next - 1;
        return true;
      }
      line_ = next;
      segment = lines_[line_];
    }
  }

  // The issue goes on the current line, and names the start line when the two differ.
  bool skipHex(size_t first, const std::string& message) {
    skip(lineNumber(),
         line_ == first ? message
                        : message + " (in the value that begins on line " + std::to_string(first + 1) + ")");
    return false;
  }

  Registry& registry_;
  std::vector<Text> lines_;
  size_t line_ = 0;  // index of the line being read
  ImportResult result_;
  bool version5_ = false;
  KeyState state_ = KeyState::kNone;
  int keyLine_ = 0;
  // 0 while no key is open.
  HKEY current_ = 0;
};

// Export ---------------------------------------------------------------------------------------

Text quoted(TextView text) {
  Text out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

// Writes bytes as lowercase pairs joined by commas. `column` starts at the prefix length, and once
// it passes 76 after a comma the line goes on with a backslash, CR LF and two spaces. No break
// follows the last byte.
Text hexLine(Text line, std::string_view bytes) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  size_t column = line.size();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    line.push_back(kDigits[b >> 4]);
    line.push_back(kDigits[b & 15]);
    column += 2;
    if (i + 1 < bytes.size()) {
      line.push_back(u',');
      ++column;
      if (column > 76) {
        line += u"\\\r\n  ";
        column = 2;
      }
    }
  }
  return line;
}

// Writes no leading zeros: 7 gives "hex(7):" and 0 gives "hex(0):".
Text hexType(uint32_t type) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  Text digits;
  do {
    digits.insert(digits.begin(), kDigits[type & 15]);
    type >>= 4;
  } while (type);
  return u"hex(" + digits + u"):";
}

Text valueText(const ValueEntry& v, RegFormat format) {
  Text line = v.name.empty() ? Text(u"@") : quoted(v.name);
  line.push_back(u'=');
  const std::string& d = v.data;
  // Written as quoted text only when the single NUL is the last byte and there is no CR or LF; any
  // other kRegSz data goes to the hex form, which keeps it exact.
  if (v.type == kRegSz && !d.empty() && d.find('\0') == d.size() - 1 &&
      d.find_first_of("\r\n") == std::string::npos)
    return line + quoted(fromAnsi(std::string_view(d).substr(0, d.size() - 1)));
  // Stored little-endian and printed high byte first: 1f 00 00 00 gives dword:0000001f.
  if (v.type == kRegDword && d.size() == 4) {
    static const char16_t kDigits[] = u"0123456789abcdef";
    line += u"dword:";
    for (int i = 3; i >= 0; --i) {
      const auto b = static_cast<unsigned char>(d[i]);
      line.push_back(kDigits[b >> 4]);
      line.push_back(kDigits[b & 15]);
    }
    return line;
  }
  line += v.type == kRegBinary ? Text(u"hex:") : hexType(v.type);
  // Each ANSI byte is widened to one UTF-16LE pair, the inverse of the import conversion.
  if (format == RegFormat::kVersion5 && isUtf16StringType(v.type)) {
    std::string wide;
    for (unsigned char b : d) {
      const char16_t c = ansiToChar(b);
      wide.push_back(static_cast<char>(c & 0xFF));
      wide.push_back(static_cast<char>(c >> 8));
    }
    return hexLine(std::move(line), wide);
  }
  return hexLine(std::move(line), d);
}

// Depth first: the key's header and values, a blank line, then each child in listKeys order. The
// first error ends the walk, and exportReg then discards the text.
int32_t exportKey(Registry& registry, HKEY key, const Text& path, RegFormat format, Text* out) {
  std::vector<ValueEntry> values;
  if (int32_t rc = registry.listValues(key, &values)) return rc;
  *out += u"[" + path + u"]\r\n";
  for (const ValueEntry& v : values) *out += valueText(v, format) + u"\r\n";
  *out += u"\r\n";
  std::vector<Text> children;
  if (int32_t rc = registry.listKeys(key, &children)) return rc;
  for (const Text& child : children) {
    HKEY sub = 0;
    const int32_t rc = registry.openKey(key, child, &sub);
    if (rc == kFileNotFound) continue;  // deleted meanwhile by another process
    if (rc) return rc;
    const int32_t erc = exportKey(registry, sub, path + u"\\" + child, format, out);
    registry.closeKey(sub);
    if (erc) return erc;
  }
  return kSuccess;
}

ImportResult refused(std::string message) {
  ImportResult r;
  r.ok = false;
  r.issues.push_back({0, false, std::move(message)});
  return r;
}

}  // namespace

// The hive name before the first backslash is matched case-insensitively, and one trailing
// backslash is dropped. "hklm\Software\" gives kLocalMachine and "Software"; a name with no
// backslash is all hive.
bool parseKeyText(TextView keyText, HKEY* hive, Text* subKey) {
  const size_t slash = keyText.find(u'\\');
  const Text root = upper(keyText.substr(0, slash));
  if (root == u"HKCU" || root == u"HKEY_CURRENT_USER")
    *hive = kCurrentUser;
  else if (root == u"HKLM" || root == u"HKEY_LOCAL_MACHINE")
    *hive = kLocalMachine;
  else if (root == u"HKCR" || root == u"HKEY_CLASSES_ROOT")
    *hive = kClassesRoot;
  else
    return false;
  TextView rest = slash == TextView::npos ? TextView() : keyText.substr(slash + 1);
  if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
  *subKey = Text(rest);
  return true;
}

Text hiveName(HKEY hive) {
  switch (hive) {
    case kCurrentUser:
      return u"HKEY_CURRENT_USER";
    case kLocalMachine:
      return u"HKEY_LOCAL_MACHINE";
    case kClassesRoot:
      return u"HKEY_CLASSES_ROOT";
    default:
      // Any other hive gives empty text.
      return {};
  }
}

ImportResult importReg(Registry& registry, std::string_view bytes) {
  return Importer(registry).run(bytes);
}

std::string issueText(const std::string& file, const ImportIssue& issue) {
  if (issue.line == 0) return file + ": " + issue.message;
  return file + ", line " + std::to_string(issue.line) + (issue.skipped ? " skipped: " : ": ") +
         issue.message;
}

ImportResult importRegFile(Registry& registry, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refused("The file cannot be opened: " + std::string(std::strerror(errno)));
  struct stat st {};
  // Directories, devices and pipes are refused here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refused("The file is not a regular file.");
  }
  // Checked before the buffer is allocated.
  if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    ::close(fd);
    return refused("The file is larger than 64 MiB.");
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  // Loops because read may return less than asked and is retried on EINTR. It stops at end of file
  // or on an error, and `bytes` is cut to what arrived, e.g. when the file shrank.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return importReg(registry, bytes);
}

int32_t exportReg(Registry& registry, TextView keyText, RegFormat format, std::string* bytes) {
  HKEY hive = 0;
  Text subKey;
  if (!parseKeyText(keyText, &hive, &subKey)) return kBadPathname;
  HKEY key = 0;
  if (int32_t rc = registry.openKey(hive, subKey, &key)) return rc;
  // The header and a blank line, with CR LF line ends, as the import expects.
  Text text = (format == RegFormat::kVersion5 ? kVersion5Header : kRegedit4Header) + u"\r\n\r\n";
  const Text path = subKey.empty() ? hiveName(hive) : hiveName(hive) + u"\\" + subKey;
  const int32_t rc = exportKey(registry, key, path, format, &text);
  registry.closeKey(key);
  if (rc) return rc;
  bytes->clear();
  if (format == RegFormat::kRegedit4) {
    *bytes = toAnsi(text);
    return kSuccess;
  }
  // UTF-16LE behind the FF FE mark, the first form decodeFile checks for.
  bytes->reserve(2 + text.size() * 2);
  bytes->append("\xFF\xFE");
  for (char16_t c : text) {
    bytes->push_back(static_cast<char>(c & 0xFF));
    bytes->push_back(static_cast<char>(c >> 8));
  }
  return kSuccess;
}

bool exportRegFile(Registry& registry, TextView keyText, RegFormat format, const std::string& path,
                   std::string* error) {
  std::string bytes;
  if (int32_t rc = exportReg(registry, keyText, format, &bytes)) {
    *error = resultMessage(rc);
    return false;
  }
  // Written beside the file and renamed over it once whole and flushed, folder and all: an
  // existing file keeps its mode (an export can hold secrets), and the temporary of a killed
  // export is cleared by the next write into the folder.
  try {
    os::ReplaceOptions options;
    options.nameInErrors = path;
    os::ReplacingFile file(path, std::move(options));
    file.write(bytes);
    file.commit();
  } catch (const VixError&) {
    *error = "The file cannot be written: " + std::string(std::strerror(os::lastFileErrno()));
    return false;
  }
  return true;
}

}  // namespace vix::registry
