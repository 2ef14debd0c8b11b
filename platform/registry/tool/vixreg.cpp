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

constexpr uint32_t kRegDwordBigEndian = 5;

constexpr const char* kKeyHelp =
    "KEY begins with HKCU, HKLM, HKCR or HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT.\n";
constexpr const char* kQueryUsage =
    "vixreg query KEY [/v NAME | /ve] [/s]\n"
    "  Shows the values of KEY and lists its sub-keys; /s shows the whole tree below it instead.\n"
    "  /v NAME and /ve (the default value) show that value alone.\n";
constexpr const char* kAddUsage =
    "vixreg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
    "  Creates KEY and sets a value: NAME, or without /v the default value (/ve the same).\n"
    "  TYPE is REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ (strings separated by \\0 or by the\n"
    "  one character given with /s), REG_DWORD (alias REG_DWORD_LITTLE_ENDIAN), REG_DWORD_BIG_ENDIAN,\n"
    "  REG_QWORD (numbers decimal or 0x hexadecimal; a REG_DWORD needs /d), REG_BINARY\n"
    "  (hexadecimal digits) or REG_NONE (text). /f overwrites an existing value without asking.\n";
constexpr const char* kDeleteUsage =
    "vixreg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "  Deletes KEY with everything below it, or the value NAME, the default value (/ve) or all\n"
    "  values of KEY (/va). /f deletes without asking.\n";
constexpr const char* kImportUsage =
    "vixreg import FILE\n"
    "  Imports a .reg file (\"REGEDIT4\" or \"Windows Registry Editor Version 5.00\"). A malformed\n"
    "  line is skipped with a warning and the rest is imported.\n";
constexpr const char* kExportUsage =
    "vixreg export KEY FILE [/y]\n"
    "  Writes KEY and everything below it to FILE (version 5.00, UTF-16). /y, last, overwrites FILE\n"
    "  without asking.\n";

struct Failure {
  std::string message;
  bool cancelled = false;  // the user said no: no error of the tool's
};

[[noreturn]] void fail(std::string message) {
  throw Failure{std::move(message)};
}
[[noreturn]] void syntax() {
  fail("Invalid syntax. Type \"vixreg /?\" for usage.");
}

void check(int32_t rc) {
  if (rc != kSuccess) fail(Registry::instance().message(rc));
}

// A refusal names the store and why, where the store's files tell.
void check(int32_t rc, Registry& reg, HKEY key) {
  if (rc == kAccessDenied) {
    if (const std::string why = reg.denial(key); !why.empty()) fail(resultMessage(rc) + " " + why);
  }
  check(rc);
}

std::string out(TextView text) {
  return toUtf8(text);
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A native path ("/tmp/x.reg") is no switch: switches are short and have one slash.
bool isSwitch(const std::string& a) {
  return a.size() >= 2 && a.size() <= 4 && (a[0] == '/' || a[0] == '-') &&
         a.find('/', 1) == std::string::npos;
}

bool isHelp(const std::string& a) {
  const std::string l = lowerAscii(a);
  return l == "/?" || l == "-?" || l == "/h" || l == "-h" || l == "--help";
}

struct Options {
  std::vector<std::string> positional;
  std::vector<std::string> order;  // the switches as given, lower case, without the slash
  bool hasName = false;            // /v or /ve
  Text name;
  bool allValues = false;  // /va
  bool recurse = false;    // query /s
  bool force = false;      // /f or /y
  bool hasType = false;
  std::string type = "REG_SZ";
  bool hasData = false;
  std::string data;
  bool hasSeparator = false;  // add /s
  std::string separator;
};

// `allowed` lists the command's switches, `withArgument` those of them that take the next
// argument; each may be given once, as `reg` wants it.
Options parse(const std::vector<std::string>& args, const std::string& allowed,
              const std::string& withArgument) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!isSwitch(a)) {
      o.positional.push_back(a);
      continue;
    }
    const std::string opt = lowerAscii(a.substr(1));
    if (allowed.find(" " + opt + " ") == std::string::npos) syntax();
    for (const std::string& seen : o.order)
      if (seen == opt) syntax();
    o.order.push_back(opt);
    std::string argument;
    if (withArgument.find(" " + opt + " ") != std::string::npos) {
      if (i + 1 >= args.size()) syntax();
      argument = args[++i];
    }
    if (opt == "v" || opt == "ve") {
      if (o.hasName || o.allValues) syntax();
      o.hasName = true;
      o.name = fromUtf8(argument);
    } else if (opt == "va") {
      if (o.hasName) syntax();
      o.allValues = true;
    } else if (opt == "s" && withArgument.find(" s ") != std::string::npos) {
      o.hasSeparator = true;
      o.separator = argument;
    } else if (opt == "s") {
      o.recurse = true;
    } else if (opt == "f" || opt == "y") {
      o.force = true;
    } else if (opt == "t") {
      o.hasType = true;
      o.type = argument;
    } else if (opt == "d") {
      o.hasData = true;
      o.data = argument;
    }
  }
  return o;
}

// A question `reg` would ask. When nobody can answer it, the action needs its switch
// (pWithoutAnswer says which); an answer other than yes ends the action as the user chose.
void confirm(const std::string& question, const std::string& pWithoutAnswer) {
  if (!::isatty(0)) fail(pWithoutAnswer);
  std::cerr << question << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) fail(pWithoutAnswer);
  if (answer.empty() || !(answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J'))
    throw Failure{"The operation was cancelled; nothing was changed.", true};
}

struct Target {
  HKEY hive = 0;
  Text subKey;
};

// "HKCU\Software\X" or "HKCU\Software\X\"; like `reg`, a hive name followed by a backslash and
// nothing else, and a path ending in two backslashes, are refused.
void parseKey(const std::string& keyText, Target* target) {
  const Text text = fromUtf8(keyText);
  const bool doubled = text.size() >= 2 && text.substr(text.size() - 2) == u"\\\\";
  if (doubled || !parseKeyText(text, &target->hive, &target->subKey) ||
      (target->subKey.empty() && !text.empty() && text.back() == u'\\'))
    fail("Invalid key name: " + keyText);
}

// The command's options, with exactly `positionals` plain arguments, the first one a key.
Options parseCommand(const std::vector<std::string>& args, const std::string& allowed,
                     const std::string& withArgument, size_t positionals, Target* target) {
  Options o = parse(args, allowed, withArgument);
  if (o.positional.size() != positionals) syntax();
  if (target) parseKey(o.positional[0], target);
  return o;
}

// An open key, closed when it goes out of scope.
class OpenKey {
 public:
  OpenKey(Registry& reg, HKEY parent, const Text& subKey, bool create) : reg_(reg) {
    check(create ? reg.createKey(parent, subKey, &key_) : reg.openKey(parent, subKey, &key_), reg, parent);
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
    case kRegDwordBigEndian:
    case kRegQword:
      if (data.size() == (type == kRegQword ? 8u : 4u)) {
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

const char* const kDefaultName = "(Standard)";

void printValue(const ValueEntry& v) {
  std::cout << "    " << (v.name.empty() ? std::string(kDefaultName) : out(v.name)) << "    "
            << typeName(v.type) << "    " << shownData(v.type, v.data) << "\n";
}

// Prints one key (and with /s every key below it) as `reg` does: the key's name with its values
// when it has values or is reached through /s, then without /s its sub-keys' names. With /v or
// /ve only keys holding that value are shown. True when something matched.
bool queryKey(Registry& reg, HKEY key, const Text& path, const Options& o, bool below) {
  std::vector<ValueEntry> values;
  check(reg.listValues(key, &values));
  std::vector<Text> children;
  check(reg.listKeys(key, &children));
  std::vector<const ValueEntry*> shown;
  for (const ValueEntry& v : values)
    if (!o.hasName || upper(v.name) == upper(o.name)) shown.push_back(&v);
  const bool unsetDefault = o.hasName && o.name.empty() && shown.empty() && !o.recurse;
  const bool matched = !shown.empty() || unsetDefault;
  if (matched || (below && !o.hasName)) {
    std::cout << out(path) << "\n";
    for (const ValueEntry* v : shown) printValue(*v);
    if (unsetDefault) std::cout << "    " << kDefaultName << "    REG_SZ    (Wert nicht festgelegt)\n";
    std::cout << "\n";
  }
  if (!o.recurse) {
    if (!o.hasName)
      for (const Text& child : children) std::cout << out(path) << "\\" << out(child) << "\n";
    return matched || !o.hasName;
  }
  bool any = matched;
  for (const Text& child : children) {
    HKEY sub = 0;
    if (reg.openKey(key, child, &sub) != kSuccess) continue;  // gone meanwhile
    const OpenKey open(reg, sub);
    any = queryKey(reg, open, path + u"\\" + child, o, true) || any;
  }
  return any || !o.hasName || o.name.empty();
}

int cmdQuery(Registry& reg, const std::vector<std::string>& args) {
  Target t;
  const Options o = parseCommand(args, " v ve s ", " v ", 1, &t);
  const OpenKey key(reg, t.hive, t.subKey, false);
  if (!queryKey(reg, key, keyPath(t.hive, t.subKey), o, false)) fail(resultMessage(kFileNotFound));
  return 0;
}

bool digitValue(char c, int base, int* d) {
  if (c >= '0' && c <= '9')
    *d = c - '0';
  else if (base == 16 && c >= 'a' && c <= 'f')
    *d = c - 'a' + 10;
  else if (base == 16 && c >= 'A' && c <= 'F')
    *d = c - 'A' + 10;
  else
    return false;
  return true;
}

// Decimal, or hexadecimal after "0x"; `negative` allows a "-" before a decimal number, which
// then wraps around as `reg` does for REG_QWORD ("-1" is all bits set).
bool parseNumber(const std::string& s, uint64_t max, bool negative, uint64_t* value) {
  size_t i = 0;
  int base = 10;
  const bool minus = negative && !s.empty() && s[0] == '-';
  if (minus) i = 1;
  if (!minus && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = 0;
    if (!digitValue(s[i], base, &d)) return false;
    if (v > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  *value = minus ? 0 - v : v;
  return true;
}

// REG_MULTI_SZ data: the strings between separators. A separator at the very end closes the
// last string; any other empty string is refused, as `reg` refuses it.
std::string multiStringArgument(const Options& o) {
  if (o.hasSeparator && o.separator.size() != 1) fail("The separator of /s must be one character.");
  const std::string separator = o.hasSeparator ? o.separator : "\\0";
  std::string data;
  if (o.data.empty()) return std::string(1, '\0');
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t end = o.data.find(separator, start);
    parts.push_back(o.data.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  for (const std::string& part : parts) {
    if (part.empty() && parts.size() > 1) fail("REG_MULTI_SZ data cannot hold an empty string.");
    data += stringData(fromUtf8(part));
  }
  data.push_back('\0');
  return data;
}

void typedData(const Options& o, uint32_t* type, std::string* data) {
  const std::string t = lowerAscii(o.type);
  if (o.hasSeparator && t != "reg_multi_sz") fail("The separator /s is for REG_MULTI_SZ data only.");
  if (t == "reg_sz" || t == "reg_expand_sz") {
    *type = t == "reg_sz" ? kRegSz : kRegExpandSz;
    *data = stringData(fromUtf8(o.data));
  } else if (t == "reg_multi_sz") {
    *type = kRegMultiSz;
    *data = multiStringArgument(o);
  } else if (t == "reg_dword" || t == "reg_dword_little_endian" || t == "reg_dword_big_endian") {
    // Like `reg`, the big-endian type stores the number in the byte order of REG_DWORD.
    uint64_t v = 0;
    if (!o.hasData) fail("A value of type " + o.type + " needs its data (/d).");
    if (!parseNumber(o.data, 0xFFFFFFFFull, false, &v))
      fail("The data is not a number of type " + o.type + ".");
    *type = t == "reg_dword_big_endian" ? kRegDwordBigEndian : kRegDword;
    *data = dwordData(static_cast<uint32_t>(v));
  } else if (t == "reg_qword") {
    uint64_t v = 0;
    if (o.hasData && !parseNumber(o.data, ~0ull, true, &v))
      fail("The data is not a number of type " + o.type + ".");
    *type = kRegQword;
    *data = qwordData(v);
  } else if (t == "reg_binary") {
    // An odd number of digits reads as if a 0 stood before them ("ABC" is 0A BC), as in `reg`.
    *type = kRegBinary;
    const std::string digits = (o.data.size() % 2 ? "0" : "") + o.data;
    data->clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
      int high = 0, low = 0;
      if (!digitValue(digits[i], 16, &high) || !digitValue(digits[i + 1], 16, &low))
        fail("Binary data holds something other than hexadecimal digits.");
      data->push_back(static_cast<char>(high << 4 | low));
    }
  } else if (t == "reg_none") {
    // `reg` stores the text of /d in UTF-16 with its NUL, and that is what a program reads.
    *type = kRegNone;
    data->clear();
    for (char16_t c : fromUtf8(o.data) + u'\0') {
      data->push_back(static_cast<char>(c & 0xFF));
      data->push_back(static_cast<char>(c >> 8));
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
  const Options o = parseCommand(args, " v ve t s d f ", " v t s d ", 1, &t);
  // Without /v the value set is the key's default value, as with /ve.
  uint32_t type = 0;
  std::string data;
  typedData(o, &type, &data);
  const OpenKey key(reg, t.hive, t.subKey, true);
  const bool exists = reg.queryValue(key, o.name, nullptr, static_cast<std::string*>(nullptr)) == kSuccess;
  const std::string shown = o.name.empty() ? std::string(kDefaultName) : out(o.name);
  if (exists && !o.force)
    confirm("Value " + shown + " exists, overwrite", "The value exists; give /f to overwrite it.");
  check(reg.setValue(key, o.name, type, data), reg, key);
  return done();
}

int cmdDelete(Registry& reg, const std::vector<std::string>& args) {
  Target t;
  const Options o = parseCommand(args, " v ve va f ", " v ", 1, &t);
  const Text path = keyPath(t.hive, t.subKey);
  if (!o.hasName && !o.allValues) {
    if (t.subKey.empty()) fail("A hive root cannot be deleted.");
    { const OpenKey exists(reg, t.hive, t.subKey, false); }
    if (!o.force)
      confirm("Permanently delete the registry key " + out(path),
              "Deleting needs /f when nobody can confirm it.");
    check(reg.deleteTree(t.hive, t.subKey), reg, t.hive);
    return done();
  }
  const OpenKey key(reg, t.hive, t.subKey, false);
  if (!o.force)
    confirm(o.allValues ? "Delete all values of " + out(path) : "Delete the registry value",
            "Deleting needs /f when nobody can confirm it.");
  if (!o.allValues) {
    check(reg.deleteValue(key, o.name), reg, key);
    return done();
  }
  std::vector<ValueEntry> values;
  check(reg.listValues(key, &values));
  for (const ValueEntry& v : values) {
    const int32_t rc = reg.deleteValue(key, v.name);
    if (rc != kFileNotFound) check(rc, reg, key);  // one deleted meanwhile is fine
  }
  return done();
}

// Like `reg import`: skipped lines are warnings and leave the exit status 0.
int cmdImport(Registry& reg, const std::vector<std::string>& args) {
  const Options o = parseCommand(args, " ", " ", 1, nullptr);
  const ImportResult r = importRegFile(reg, o.positional[0]);
  for (const ImportIssue& issue : r.issues)
    std::cerr << (issue.skipped ? "WARNING: " : "ERROR: ") << issueText(o.positional[0], issue) << "\n";
  if (!r.ok) return 1;
  return done();
}

int cmdExport(Registry& reg, const std::vector<std::string>& args) {
  Target t;
  const Options o = parseCommand(args, " y ", " ", 2, &t);
  if (o.force && (args.size() != 3 || !isSwitch(args.back()))) syntax();  // /y comes last
  const std::string& file = o.positional[1];
  if (!o.force && ::access(file.c_str(), F_OK) == 0)
    confirm("File " + file + " already exists. Overwrite", "The file exists; give /y to overwrite it.");
  std::string error;
  if (!exportRegFile(reg, keyPath(t.hive, t.subKey), RegFormat::kVersion5, file, &error)) fail(error);
  return done();
}

struct Command {
  const char* name;
  const char* usage;
  int (*run)(Registry&, const std::vector<std::string>&);
};

constexpr Command kCommands[] = {
    {"query", kQueryUsage, cmdQuery},    {"add", kAddUsage, cmdAdd},
    {"delete", kDeleteUsage, cmdDelete}, {"import", kImportUsage, cmdImport},
    {"export", kExportUsage, cmdExport},
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) syntax();
    const std::string command = lowerAscii(args[0]);
    if (args.size() == 1 && isHelp(command)) {
      for (const Command& c : kCommands) std::cout << c.usage;
      std::cout << kKeyHelp;
      return 0;
    }
    for (const Command& c : kCommands) {
      if (command != c.name) continue;
      args.erase(args.begin());
      if (args.size() == 1 && isHelp(args[0])) {
        std::cout << c.usage << (c.run == cmdImport ? "" : kKeyHelp);
        return 0;
      }
      return c.run(Registry::instance(), args);
    }
    fail("Unknown command: " + command + ". Type \"vixreg /?\" for usage.");
  } catch (const Failure& f) {
    std::cerr << (f.cancelled ? "" : "ERROR: ") << f.message << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
    return 1;
  }
}
