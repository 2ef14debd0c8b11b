#include "platform/registry/RegFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace vix::registry {

namespace {

constexpr size_t kMaxFileSize = 64u << 20;
const Text kVersion5Header = u"Windows Registry Editor Version 5.00";
const Text kRegedit4Header = u"REGEDIT4";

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
  return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Valid UTF-8 with at least one byte above 0x7F.
bool looksLikeUtf8(std::string_view bytes) {
  bool multi = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    if ((b & 0xE0) == 0xC0 && b >= 0xC2)
      n = 1;
    else if ((b & 0xF0) == 0xE0)
      n = 2;
    else if ((b & 0xF8) == 0xF0 && b <= 0xF4)
      n = 3;
    else
      return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    multi = true;
    i += n + 1;
  }
  return multi;
}

Text decodeFile(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    Text out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return fromUtf8(bytes.substr(3));
  if (looksLikeUtf8(bytes)) return fromUtf8(bytes);
  return fromAnsi(bytes);
}

std::vector<Text> splitLines(const Text& text) {
  std::vector<Text> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == Text::npos) end = text.size();
    Text line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// After a value or key: nothing but blanks or a comment.
bool onlyTrailer(TextView rest) {
  rest = trimLeft(rest);
  return rest.empty() || rest.front() == u';';
}

// A quoted text at the start of `t` ("..." with \\ and \" escapes); `t` moves past it.
std::optional<Text> readQuoted(TextView& t) {
  if (t.empty() || t.front() != u'"') return std::nullopt;
  Text out;
  size_t i = 1;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c == u'\\' && i + 1 < t.size() && (t[i + 1] == u'\\' || t[i + 1] == u'"')) {
      out.push_back(t[++i]);
    } else if (c == u'"') {
      t.remove_prefix(i + 1);
      return out;
    } else {
      out.push_back(c);
    }
  }
  return std::nullopt;
}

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

bool readHexBytes(TextView t, std::string* out) {
  t = trimRight(t);
  if (t.empty()) return true;
  if (t.back() == u',') t.remove_suffix(1);  // regedit's last line may keep its comma
  size_t start = 0;
  while (true) {
    const size_t end = t.find(u',', start);
    const TextView token =
        trimRight(trimLeft(t.substr(start, end == TextView::npos ? TextView::npos : end - start)));
    const auto v = readHexNumber(token, 2);
    if (!v) return false;
    out->push_back(static_cast<char>(*v));
    if (end == TextView::npos) return true;
    start = end + 1;
  }
}

bool isUtf16StringType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

class Importer {
 public:
  explicit Importer(Registry& registry) : registry_(registry) {}
  ~Importer() { closeCurrent(); }

  ImportResult run(std::string_view bytes) {
    const std::vector<Text> lines = splitLines(decodeFile(bytes));
    size_t i = 0;
    while (i < lines.size() && trimRight(trimLeft(lines[i])).empty()) ++i;
    if (i == lines.size()) return error(0, "The file is empty.");
    const TextView header = trimRight(trimLeft(lines[i]));
    if (header == kVersion5Header)
      version5_ = true;
    else if (header != kRegedit4Header)
      return error(static_cast<int>(i + 1), "The file is not a registry file.");
    for (++i; i < lines.size(); ++i) {
      const int lineNumber = static_cast<int>(i + 1);
      TextView line = trimLeft(lines[i]);
      if (line.empty() || line.front() == u';') continue;
      std::string message;
      if (line.front() == u'[') {
        message = keyLine(line);
      } else if (line.front() == u'"' || line.front() == u'@') {
        // Hex data may continue on the following lines.
        Text joined(trimRight(line));
        while (!joined.empty() && joined.back() == u'\\' && isHexValue(joined) && i + 1 < lines.size()) {
          joined.pop_back();
          joined += trimRight(trimLeft(lines[++i]));
        }
        message = valueLine(joined);
      } else {
        message = "The line is neither a key nor a value.";
      }
      if (!message.empty()) return error(lineNumber, message);
    }
    return {};
  }

 private:
  static ImportResult error(int line, std::string message) { return {false, line, std::move(message)}; }

  void closeCurrent() {
    if (current_) registry_.closeKey(current_);
    current_ = 0;
  }

  static bool isHexValue(TextView line) {
    // The data part after the name: hex: or hex(N):
    TextView t = line;
    if (t.front() == u'@') {
      t.remove_prefix(1);
    } else if (!readQuoted(t)) {
      return false;
    }
    t = trimLeft(t);
    if (t.empty() || t.front() != u'=') return false;
    t = trimLeft(t.substr(1));
    return startsWithNoCase(t, u"hex");
  }

  std::string keyLine(TextView line) {
    closeCurrent();
    deleting_ = false;
    inKey_ = false;
    const size_t close = line.rfind(u']');
    if (close == TextView::npos || !onlyTrailer(line.substr(close + 1)))
      return "The key line lacks its closing bracket.";
    TextView path = line.substr(1, close - 1);
    const bool remove = !path.empty() && path.front() == u'-';
    if (remove) path.remove_prefix(1);
    HKEY hive = 0;
    Text subKey;
    if (!parseKeyText(path, &hive, &subKey)) return "The key does not begin with a known hive name.";
    if (remove) {
      deleting_ = true;
      const int32_t rc = registry_.deleteTree(hive, subKey);
      if (rc == kSuccess || rc == kFileNotFound) return {};
      return "The key cannot be deleted: " + resultMessage(rc);
    }
    const int32_t rc = registry_.createKey(hive, subKey, &current_);
    if (rc != kSuccess) {
      current_ = 0;
      return "The key cannot be created: " + resultMessage(rc);
    }
    inKey_ = true;
    return {};
  }

  std::string valueLine(TextView t) {
    Text name;
    if (t.front() == u'@') {
      t.remove_prefix(1);
    } else {
      auto quoted = readQuoted(t);
      if (!quoted) return "The value name lacks its closing quote.";
      name = std::move(*quoted);
    }
    t = trimLeft(t);
    if (t.empty() || t.front() != u'=') return "The value name is not followed by \"=\".";
    t = trimLeft(t.substr(1));
    if (!inKey_ && !deleting_) return "The value stands before any key.";

    uint32_t type = 0;
    std::string data;
    bool remove = false;
    if (!t.empty() && t.front() == u'-') {
      if (!onlyTrailer(t.substr(1))) return "Unexpected text after \"-\".";
      remove = true;
    } else if (!t.empty() && t.front() == u'"') {
      auto text = readQuoted(t);
      if (!text) return "The text lacks its closing quote.";
      if (!onlyTrailer(t)) return "Unexpected text after the closing quote.";
      type = kRegSz;
      data = stringData(*text);
    } else if (startsWithNoCase(t, u"dword:")) {
      t.remove_prefix(6);
      const size_t end = t.find(u';');
      const auto v = readHexNumber(trimRight(t.substr(0, end)), 8);
      if (!v) return "The dword data is not a hexadecimal number of at most 8 digits.";
      type = kRegDword;
      data = dwordData(*v);
    } else if (startsWithNoCase(t, u"hex")) {
      t.remove_prefix(3);
      type = kRegBinary;
      if (!t.empty() && t.front() == u'(') {
        const size_t close = t.find(u')');
        if (close == TextView::npos) return "The type of the hex data lacks its closing parenthesis.";
        const auto n = readHexNumber(t.substr(1, close - 1), 8);
        if (!n) return "The type of the hex data is not a hexadecimal number.";
        type = *n;
        t.remove_prefix(close + 1);
      }
      if (t.empty() || t.front() != u':') return "The hex data lacks its colon.";
      t.remove_prefix(1);
      if (!readHexBytes(t.substr(0, t.find(u';')), &data))
        return "The hex data holds something other than bytes.";
      if (version5_ && isUtf16StringType(type)) {
        if (data.size() % 2) return "The UTF-16 text data has an odd number of bytes.";
        Text text;
        for (size_t k = 0; k < data.size(); k += 2)
          text.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[k]) |
                                               (static_cast<unsigned char>(data[k + 1]) << 8)));
        data = toAnsi(text);
      }
    } else {
      return "The value data has an unknown form.";
    }
    if (deleting_) return {};  // values of a deleted key are ignored
    const int32_t rc =
        remove ? registry_.deleteValue(current_, name) : registry_.setValue(current_, name, type, data);
    if (rc == kSuccess || (remove && rc == kFileNotFound)) return {};
    return (remove ? "The value cannot be deleted: " : "The value cannot be written: ") + resultMessage(rc);
  }

  Registry& registry_;
  bool version5_ = false;
  bool deleting_ = false;
  bool inKey_ = false;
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
  if (v.type == kRegSz && !d.empty() && d.find('\0') == d.size() - 1 &&
      d.find_first_of("\r\n") == std::string::npos)
    return line + quoted(fromAnsi(std::string_view(d).substr(0, d.size() - 1)));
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

}  // namespace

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
      return {};
  }
}

ImportResult importReg(Registry& registry, std::string_view bytes) {
  return Importer(registry).run(bytes);
}

ImportResult importRegFile(Registry& registry, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {false, 0, "The file cannot be opened: " + std::string(std::strerror(errno))};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {false, 0, "The file is not a regular file."};
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    ::close(fd);
    return {false, 0, "The file is larger than 64 MiB."};
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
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
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = "The file cannot be written: " + std::string(std::strerror(errno));
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  size_t put = 0;
  bool ok = true;
  while (ok && put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      put += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    *error = "The file cannot be written: " + std::string(std::strerror(errno));
    ::unlink(temp.c_str());
  }
  return ok;
}

}  // namespace vix::registry
