// vixreg: look at and repair the registry store from a shell, with the command syntax of the
// Windows `reg` command (query, add, delete, import, export). Exit status 0 or 1.
//
// There is no interactive prompt when standard input is not a terminal: what `reg` would ask
// about (overwriting a value or a file, deleting) then needs /f or /y, so a script never waits.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/registry/RegFile.h"
#include "platform/registry/Registry.h"

using namespace vix;
using namespace vix::registry;

namespace {

constexpr const char* kUsage =
    "vixreg query KEY [/v NAME | /ve] [/s]\n"
    "vixreg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "vixreg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "vixreg import FILE\n"
    "vixreg export KEY FILE [/y]\n"
    "KEY begins with HKCU, HKLM, HKCR or HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT.\n"
    "TYPE is REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ (strings separated by \\0), REG_DWORD,\n"
    "REG_QWORD, REG_BINARY or REG_NONE (hexadecimal digits).\n";

struct Failure {
  std::string message;
};

[[noreturn]] void fail(std::string message) {
  throw Failure{std::move(message)};
}
[[noreturn]] void syntax() {
  fail("Invalid syntax. Type \"vixreg /?\" for usage.");
}

void check(int32_t rc) {
  if (rc != kSuccess) fail(resultMessage(rc));
}

std::string out(TextView text) {
  return toUtf8(text);
}

struct Options {
  std::vector<std::string> positional;
  bool hasName = false;  // /v or /ve
  Text name;
  bool allValues = false;  // /va
  bool recurse = false;    // /s
  bool force = false;      // /f or /y
  std::string type = "REG_SZ";
  bool hasData = false;
  std::string data;
};

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

Options parse(const std::vector<std::string>& args, const std::string& allowed) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A native path ("/tmp/x.reg") is no option: options are short and have one slash.
    const bool option =
        a.size() >= 2 && a.size() <= 4 && (a[0] == '/' || a[0] == '-') && a.find('/', 1) == std::string::npos;
    if (!option) {
      o.positional.push_back(a);
      continue;
    }
    const std::string opt = lowerAscii(a.substr(1));
    if (allowed.find(" " + opt + " ") == std::string::npos) syntax();
    auto next = [&]() -> const std::string& {
      if (i + 1 >= args.size()) syntax();
      return args[++i];
    };
    if (opt == "v" || opt == "ve") {
      if (o.hasName || o.allValues) syntax();
      o.hasName = true;
      if (opt == "v") o.name = fromUtf8(next());
    } else if (opt == "va") {
      if (o.hasName) syntax();
      o.allValues = true;
    } else if (opt == "s") {
      o.recurse = true;
    } else if (opt == "f" || opt == "y") {
      o.force = true;
    } else if (opt == "t") {
      o.type = next();
    } else if (opt == "d") {
      o.hasData = true;
      o.data = next();
    }
  }
  return o;
}

// A question `reg` would ask; answered "no" when nobody can answer it.
bool confirm(const std::string& question) {
  if (!::isatty(0)) return false;
  std::cerr << question << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J');
}

struct Target {
  HKEY hive = 0;
  Text subKey;
};

// The command's options, with exactly `positionals` plain arguments, the first one a key.
Options parseCommand(const std::vector<std::string>& args, const std::string& allowed, size_t positionals,
                     Target* target) {
  Options o = parse(args, allowed);
  if (o.positional.size() != positionals) syntax();
  if (target && !parseKeyText(fromUtf8(o.positional[0]), &target->hive, &target->subKey))
    fail("Invalid key name: " + o.positional[0]);
  return o;
}

// An open key, closed when it goes out of scope.
class OpenKey {
 public:
  OpenKey(Registry& reg, HKEY parent, const Text& subKey, bool create) : reg_(reg) {
    check(create ? reg.createKey(parent, subKey, &key_) : reg.openKey(parent, subKey, &key_));
  }
  OpenKey(Registry& reg, HKEY opened) : reg_(reg), key_(opened) {}
  ~OpenKey() { reg_.closeKey(key_); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  operator HKEY() const { return key_; }

 private:
  Registry& reg_;
  HKEY key_ = 0;
};

Text keyPath(HKEY hive, const Text& subKey) {
  return subKey.empty() ? hiveName(hive) : hiveName(hive) + u"\\" + subKey;
}

std::string typeName(uint32_t type) {
  static const char* const kNames[] = {"REG_NONE",
                                       "REG_SZ",
                                       "REG_EXPAND_SZ",
                                       "REG_BINARY",
                                       "REG_DWORD",
                                       "REG_DWORD_BIG_ENDIAN",
                                       "REG_LINK",
                                       "REG_MULTI_SZ",
                                       "REG_RESOURCE_LIST",
                                       "REG_FULL_RESOURCE_DESCRIPTOR",
                                       "REG_RESOURCE_REQUIREMENTS_LIST",
                                       "REG_QWORD"};
  if (type < std::size(kNames)) return kNames[type];
  char buf[32];
  std::snprintf(buf, sizeof buf, "REG_0x%X", type);
  return buf;
}

std::string hexDigits(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

std::string shownData(uint32_t type, const std::string& data) {
  switch (type) {
    case kRegSz:
    case kRegExpandSz:
      return out(dataText(data));
    case kRegMultiSz: {
      std::string s;
      for (const Text& part : dataMultiString(data)) s += (s.empty() ? "" : "\\0") + out(part);
      return s;
    }
    case kRegDword:
    case kRegQword:
      if (data.size() == (type == kRegDword ? 4u : 8u)) {
        uint64_t v = 0;
        for (size_t i = data.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(data[i]);
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
        return buf;
      }
      return hexDigits(data);
    default:
      return hexDigits(data);
  }
}

void printValue(const ValueEntry& v) {
  std::cout << "    " << (v.name.empty() ? std::string("(Standard)") : out(v.name)) << "    "
            << typeName(v.type) << "    " << shownData(v.type, v.data) << "\n";
}

// Prints one key (and with /s every key below it); true when something matched.
bool queryKey(Registry& reg, HKEY key, const Text& path, const Options& o) {
  std::vector<ValueEntry> values;
  check(reg.listValues(key, &values));
  std::vector<Text> children;
  check(reg.listKeys(key, &children));
  bool matched = false;
  std::vector<const ValueEntry*> shown;
  for (const ValueEntry& v : values)
    if (!o.hasName || upper(v.name) == upper(o.name)) shown.push_back(&v);
  if (!o.hasName || !shown.empty()) {
    matched = true;
    std::cout << out(path) << "\n";
    for (const ValueEntry* v : shown) printValue(*v);
    std::cout << "\n";
    if (!o.recurse && !o.hasName) {
      for (const Text& child : children) std::cout << out(path) << "\\" << out(child) << "\n";
    }
  }
  if (o.recurse) {
    for (const Text& child : children) {
      HKEY sub = 0;
      if (reg.openKey(key, child, &sub) != kSuccess) continue;  // gone meanwhile
      const OpenKey open(reg, sub);
      matched = queryKey(reg, open, path + u"\\" + child, o) || matched;
    }
  }
  return matched;
}

int cmdQuery(Registry& reg, const std::vector<std::string>& args) {
  Target t;
  const Options o = parseCommand(args, " v ve s ", 1, &t);
  const OpenKey key(reg, t.hive, t.subKey, false);
  if (!queryKey(reg, key, keyPath(t.hive, t.subKey), o)) fail(resultMessage(kFileNotFound));
  return 0;
}

bool parseNumber(const std::string& s, uint64_t max, uint64_t* value) {
  if (s.empty()) return false;
  size_t i = 0;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  }
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d;
    const char c = s[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    if (v > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *value = v;
  return true;
}

void typedData(const Options& o, uint32_t* type, std::string* data) {
  const std::string t = lowerAscii(o.type);
  if (t == "reg_sz" || t == "reg_expand_sz") {
    *type = t == "reg_sz" ? kRegSz : kRegExpandSz;
    *data = stringData(fromUtf8(o.data));
  } else if (t == "reg_multi_sz") {
    *type = kRegMultiSz;
    std::vector<Text> parts;
    size_t start = 0;
    while (o.hasData && !o.data.empty()) {
      const size_t end = o.data.find("\\0", start);
      const std::string part =
          o.data.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (part.empty()) fail("REG_MULTI_SZ data cannot hold an empty string.");
      parts.push_back(fromUtf8(part));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    *data = multiStringData(parts);
  } else if (t == "reg_dword" || t == "reg_qword") {
    const bool dword = t == "reg_dword";
    uint64_t v = 0;
    if (!parseNumber(o.hasData ? o.data : "0", dword ? 0xFFFFFFFFull : ~0ull, &v))
      fail("The data is not a number of type " + o.type + ".");
    *type = dword ? kRegDword : kRegQword;
    *data = dword ? dwordData(static_cast<uint32_t>(v)) : qwordData(v);
  } else if (t == "reg_binary" || t == "reg_none") {
    *type = t == "reg_binary" ? kRegBinary : kRegNone;
    if (o.data.size() % 2) fail("Binary data needs an even number of hexadecimal digits.");
    data->clear();
    for (size_t i = 0; i < o.data.size(); i += 2) {
      uint64_t v = 0;
      if (!parseNumber("0x" + o.data.substr(i, 2), 0xFF, &v))
        fail("Binary data holds something other than hexadecimal digits.");
      data->push_back(static_cast<char>(v));
    }
  } else {
    fail("Unknown type: " + o.type);
  }
}

int done() {
  std::cout << resultMessage(kSuccess) << "\n";
  return 0;
}

int cmdAdd(Registry& reg, const std::vector<std::string>& args) {
  Target t;
  const Options o = parseCommand(args, " v ve t d f ", 1, &t);
  uint32_t type = 0;
  std::string data;
  if (o.hasName) typedData(o, &type, &data);
  const OpenKey key(reg, t.hive, t.subKey, true);
  if (o.hasName) {
    const bool exists = reg.queryValue(key, o.name, nullptr, static_cast<std::string*>(nullptr)) == kSuccess;
    const std::string shown = o.name.empty() ? std::string("(Standard)") : out(o.name);
    if (exists && !o.force && !confirm("Value " + shown + " exists, overwrite"))
      fail("The value exists; give /f to overwrite it.");
    check(reg.setValue(key, o.name, type, data));
  }
  return done();
}

int cmdDelete(Registry& reg, const std::vector<std::string>& args) {
  Target t;
  const Options o = parseCommand(args, " v ve va f ", 1, &t);
  const Text path = keyPath(t.hive, t.subKey);
  if (!o.hasName && !o.allValues) {
    if (t.subKey.empty()) fail("A hive root cannot be deleted.");
    { const OpenKey exists(reg, t.hive, t.subKey, false); }
    if (!o.force && !confirm("Permanently delete the registry key " + out(path)))
      fail("Deleting needs /f when nobody can confirm it.");
    check(reg.deleteTree(t.hive, t.subKey));
    return done();
  }
  const OpenKey key(reg, t.hive, t.subKey, false);
  if (!o.force && !confirm(o.allValues ? "Delete all values of " + out(path) : "Delete the registry value"))
    fail("Deleting needs /f when nobody can confirm it.");
  if (!o.allValues) {
    check(reg.deleteValue(key, o.name));
    return done();
  }
  std::vector<ValueEntry> values;
  check(reg.listValues(key, &values));
  for (const ValueEntry& v : values) {
    const int32_t rc = reg.deleteValue(key, v.name);
    if (rc != kFileNotFound) check(rc);  // one deleted meanwhile is fine
  }
  return done();
}

// Like `reg import`: skipped lines are warnings and leave the exit status 0.
int cmdImport(Registry& reg, const std::vector<std::string>& args) {
  const Options o = parseCommand(args, " ", 1, nullptr);
  const ImportResult r = importRegFile(reg, o.positional[0]);
  for (const ImportIssue& issue : r.issues)
    std::cerr << (issue.skipped ? "WARNING: " : "ERROR: ") << issueText(o.positional[0], issue) << "\n";
  if (!r.ok) return 1;
  return done();
}

int cmdExport(Registry& reg, const std::vector<std::string>& args) {
  Target t;
  const Options o = parseCommand(args, " y ", 2, &t);
  const std::string& file = o.positional[1];
  if (!o.force && ::access(file.c_str(), F_OK) == 0 &&
      !confirm("File " + file + " already exists. Overwrite"))
    fail("The file exists; give /y to overwrite it.");
  std::string error;
  if (!exportRegFile(reg, keyPath(t.hive, t.subKey), RegFormat::kVersion5, file, &error)) fail(error);
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) syntax();
    const std::string command = lowerAscii(args[0]);
    if (command == "/?" || command == "-?" || command == "/h" || command == "--help") {
      std::cout << kUsage;
      return 0;
    }
    args.erase(args.begin());
    Registry& reg = Registry::instance();
    if (command == "query") return cmdQuery(reg, args);
    if (command == "add") return cmdAdd(reg, args);
    if (command == "delete") return cmdDelete(reg, args);
    if (command == "import") return cmdImport(reg, args);
    if (command == "export") return cmdExport(reg, args);
    fail("Unknown command: " + command);
  } catch (const Failure& f) {
    std::cerr << "ERROR: " << f.message << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
    return 1;
  }
}
