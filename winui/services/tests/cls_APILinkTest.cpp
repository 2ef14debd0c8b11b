/*
 * Tests cls_APILink, which writes Desktop Entry shortcut files and names the start menu, programs,
 * startup and desktop folders. The fixture gives each test a private registry, a scratch root
 * named by process id and test name, and HOME, XDG_DATA_HOME and XDG_CONFIG_HOME inside it,
 * restoring the old values afterwards. parseExec and readEntry read an entry back the way a
 * launcher would. Some tests also run desktop-file-validate, gio and xdg-mime on the written
 * files, so the desktops' own tools must accept what CREATE writes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/cls_Registry.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/WinPath.h"
#include "testing/RunProcess.h"
#include "testing/TestFiles.h"
#include "testing/WinuiTestSupport.h"
#include "winui/services/cls_API.h"
#include "winui/services/cls_APIFolder.h"
#include "winui/services/cls_APILink.h"

using namespace vix;
namespace fs = std::filesystem;

namespace {

// Reads an Exec value back as a launcher does: the string escapes first, then the quoting.
std::vector<std::string> parseExec(const std::string& value) {
  // First pass: "\s", "\n", "\t" and "\r" become their characters, and any other escaped character
  // stands for itself, so "\\\\" gives one backslash.
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char n = value[++i];
      unescaped += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> args;
  std::string current;
  bool inQuotes = false;
  bool have = false;
  // Second pass: arguments split at blanks outside quotes, and inside quotes a backslash takes the
  // next character literally.
  for (size_t i = 0; i < unescaped.size(); ++i) {
    char c = unescaped[i];
    // Only "%%" is allowed, and it gives one "%". A lone "%" would be a field code that the
    // launcher expands, so it is reported as a failure.
    if (c == '%') {
      EXPECT_TRUE(i + 1 < unescaped.size() && unescaped[i + 1] == '%') << "a field code in " << value;
      current += '%';
      ++i;
    } else if (inQuotes && c == '\\' && i + 1 < unescaped.size()) {
      current += unescaped[++i];
    } else if (c == '"') {
      inQuotes = !inQuotes;
      // A quote marks an argument as present, so "\"\"" yields an empty argument, as in the last
      // case of the arguments table.
      have = true;
    } else if (c == ' ' && !inQuotes) {
      if (have) args.push_back(current);
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  // An unbalanced quote fails the expectation; the partial argument is still returned.
  EXPECT_FALSE(inQuotes) << value;
  if (have) args.push_back(current);
  return args;
}

std::map<std::string, std::string> readEntry(const fs::path& file) {
  std::ifstream in(file);
  std::map<std::string, std::string> keys;
  std::string line;
  // The first line must be the group header; the rest are read as keys.
  std::getline(in, line);
  EXPECT_EQ(line, "[Desktop Entry]");
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    // Each line splits at its first "=", so values may themselves hold "="; lines without one are
    // skipped, and a repeated key keeps its last value.
    if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

bool validates(const fs::path& file) {
  // Only the exit status counts; the validator's messages are dropped.
  return vix::testing::runProcess("/usr/bin/desktop-file-validate", {file.string()}, {}).status == 0;
}

class APILink : public ::testing::Test {
 protected:
  void SetUp() override {
    vix::testing::usePrivateRegistry();
    // The process id and test name keep concurrent and successive tests apart; remove_all clears
    // anything a crashed run left behind.
    root = fs::temp_directory_path() / ("vix-link-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "home" / "Desktop");
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* v = getenv(name);
      // nullopt records that the variable was unset, so TearDown unsets it instead of setting an
      // empty value.
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // Deleting these values keeps any stored Shell Folders path from overriding the XDG answers
    // the tests expect.
    for (const char* v : {"Desktop", "Start Menu", "Programs", "Startup"}) {
      REGISTRY().DEL().value(
          HKEY_CURRENT_USER,
          Text(u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\") + T(v));
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(root);
  }
  Text win(const fs::path& p) { return winpath::toWindows(p.string()); }

  fs::path root;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  // The folders are asked for only after SetUp has set the environment, and the expected paths use
  // root, so each call reads the environment at that time.
  cls_APILink& link = API().LINK();
};

}  // namespace

TEST_F(APILink, FoldersFromTheRegistryElseXdg) {
  // STARTMENU and PROGRAMS share the XDG applications folder, and every answer ends in a
  // backslash.
  EXPECT_EQ(link.STARTMENU(), win(root / "data" / "applications") + u"\\");
  EXPECT_EQ(link.PROGRAMS(), win(root / "data" / "applications") + u"\\");
  EXPECT_EQ(link.STARTUP(), win(root / "config" / "autostart") + u"\\");
  EXPECT_EQ(link.DESKTOP(), win(root / "home" / "Desktop") + u"\\");
  const Text key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
  // Only Programs and Startup are stored; STARTMENU stays on the XDG folder afterwards, so each
  // getter reads its own value.
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, key + u"Programs", u"C:\\Menu\\Programme"));
  ASSERT_TRUE(REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, key + u"Startup", u"C:\\Start\\"));
  EXPECT_EQ(link.PROGRAMS(), u"C:\\Menu\\Programme\\");
  EXPECT_EQ(link.STARTUP(), u"C:\\Start\\");
  EXPECT_EQ(link.STARTMENU(), win(root / "data" / "applications") + u"\\");
}

TEST_F(APILink, ShortcutsAreValidEntriesWhoseArgumentsSurvive) {
  struct Case {
    const char* arguments;  // as the Windows command line gives them
    std::vector<std::string> parsed;
  } cases[] = {
      {"", {}},
      {"-x /y", {"-x", "/y"}},
      {"\"mit Blanks\" zwei", {"mit Blanks", "zwei"}},
      {"\"sagt \\\"hallo\\\"\"", {"sagt \"hallo\""}},
      {"100% %f %%U", {"100%", "%f", "%%U"}},
      {"$HOME `id` $(rm -rf x)", {"$HOME", "`id`", "$(rm", "-rf", "x)"}},
      {"C:\\Pfad\\ \"D:\\Ende\\\\\"", {"C:\\Pfad\\", "D:\\Ende\\"}},
      {"'einfach' ; | & > <", {"'einfach'", ";", "|", "&", ">", "<"}},
      {"\"\" Grüße", {"", "Grüße"}},
  };
  const fs::path target = root / "bin" / "Mein Programm";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Each case gets its own name ('A', 'B', …) so no entry replaces another; n also counts the
    // files for the final check.
    const Text name = u"Verknüpfung " + Text(1, char16_t(u'A' + n++));
    link.CREATE(win(root / "links"), name, win(target), T(c.arguments));
    const fs::path file = root / "links" / (toUtf8(name) + ".desktop");
    ASSERT_TRUE(fs::exists(file));
    // The entry is written executable, mode 0755.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0755));
    EXPECT_TRUE(validates(file));
    auto keys = readEntry(file);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], toUtf8(name));
    // Exec's first word is the target's native path, followed by the arguments split as a Windows
    // command line splits them.
    std::vector<std::string> expected{target.string()};
    expected.insert(expected.end(), c.parsed.begin(), c.parsed.end());
    EXPECT_EQ(parseExec(keys["Exec"]), expected) << keys["Exec"];
  }
  // Nothing but the entries is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "links"), fs::directory_iterator()), n);
}

TEST_F(APILink, FoldersAreMadeOneLevelDeep) {
  // Without the final backslash the shortcut goes inside the folder.
  link.CREATE(win(root / "eins"), u"Editor", u"Z:\\usr\\bin\\editor");
  EXPECT_TRUE(fs::exists(root / "eins" / "Editor.desktop"));
  // A folder whose parent is missing is not made, and no shortcut either.
  link.CREATE(win(root / "fehlt" / "zwei") + u"\\", u"Editor", u"Z:\\usr\\bin\\editor");
  EXPECT_FALSE(fs::exists(root / "fehlt"));
  // An existing shortcut is replaced.
  link.CREATE(win(root / "eins"), u"Editor", u"Z:\\usr\\bin\\anders");
  EXPECT_EQ(parseExec(readEntry(root / "eins" / "Editor.desktop")["Exec"]),
            std::vector<std::string>{"/usr/bin/anders"});
  // A target that names nothing makes no shortcut.
  link.CREATE(win(root / "eins"), u"Leer", u"");
  EXPECT_FALSE(fs::exists(root / "eins" / "Leer.desktop"));
}

// Programs whose paths hold what the Desktop Entry rules quote or escape, started as the
// desktops start their entries: GIO (gio launch; gtk-launch uses the same code) and xdg-utils.
TEST_F(APILink, TheDesktopsToolsStartTheShortcuts) {
  // Folder names holding blanks, "%", shell characters, quotes, non-ASCII bytes and "#", which the
  // entry must quote or escape so that the launcher still finds the program.
  const char* folders[] = {"plain",           "mit Blanks",          "100%",       "100% sicher", "a%20b%%c",
                           "Preis $5 & mehr", "\xC3\xBCmlaut (x86)", "semi;colon", "it's",        "tilde~#"};
  const std::map<std::string, std::string> env = {{"HOME", (root / "home").string()},
                                                  {"XDG_DATA_HOME", (root / "data").string()},
                                                  {"XDG_CONFIG_HOME", (root / "config").string()}};
  int n = 0;
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const std::string tag = std::to_string(++n);
    const fs::path program = root / "programs" / folder / "Show";
    const fs::path record = root / ("started" + tag);
    fs::create_directories(program.parent_path());
    // The script writes to a ".part" file and renames it, so the record appears only when complete
    // and the wait never reads half a file.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" << record.string()
                           << ".part\"\nmv \"" << record.string() << ".part\" \"" << record.string()
                           << "\"\n";
    fs::permissions(program, fs::perms(0755));
    ASSERT_TRUE(
        link.CREATE(win(root / "links"), u"Start" + fromUtf8(tag), win(program), u"\"eins zwei\" 50%"));
    const fs::path entry = root / "links" / ("Start" + tag + ".desktop");
    EXPECT_TRUE(validates(entry));
    const auto launched = vix::testing::runProcess("/usr/bin/gio", {"launch", entry.string()}, env);
    EXPECT_EQ(launched.status, 0) << launched.err;
    // gio may return before the started program has run, hence the bounded wait for the record.
    EXPECT_TRUE(vix::waitFor(std::chrono::seconds(30), [&] { return fs::exists(record); }));
    // $0 equal to the program's path shows the launcher found the program under its real name.
    EXPECT_EQ(vix::testing::readFile(record.string()), program.string() + "\neins zwei\n50%\n");
  }
  // xdg-mime takes Exec's first word as it stands: a program that needs no quotes is found.
  fs::create_directories(root / "config");
  // Two scheme handlers point at menu entries named after the programs below.
  std::ofstream(root / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/vixplain=Plain.desktop\n"
      << "x-scheme-handler/vixpercent=Percent.desktop\n";
  ASSERT_TRUE(link.CREATEMENU(u"Plain", win(root / "programs" / "plain" / "Show")));
  ASSERT_TRUE(link.CREATEMENU(u"Percent", win(root / "programs" / "100%" / "Show")));
  std::map<std::string, std::string> generic = env;
  // An empty desktop name keeps xdg-mime off any desktop-specific lookup, so the answer does not
  // depend on the session running the test.
  generic["XDG_CURRENT_DESKTOP"] = "";
  for (const char* kind : {"plain", "percent"}) {
    const auto query = vix::testing::runProcess(
        "/usr/bin/xdg-mime", {"query", "default", std::string("x-scheme-handler/vix") + kind}, generic);
    std::string expected = kind;
    // Entry names are capitalized: "plain" becomes "Plain".
    expected[0] = char(std::toupper(expected[0]));
    EXPECT_EQ(query.out, expected + ".desktop\n") << kind << ": " << query.err;
  }
}

TEST_F(APILink, AMenuShortcutOnAFreshAccountMakesTheProgramsFolder) {
  // No data home at all yet: the programs folder is made (private, as the XDG rules ask), the
  // group below it one level.
  ASSERT_FALSE(fs::exists(root / "data"));
  EXPECT_TRUE(link.CREATEMENU(u"Editor", u"Z:\\usr\\bin\\editor", u"-n", u"Tools"));
  EXPECT_TRUE(fs::exists(root / "data" / "applications" / "Tools" / "Editor.desktop"));
  // The data home and the applications folder are both made 0700.
  EXPECT_EQ(fs::status(root / "data").permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(root / "data" / "applications").permissions(), fs::perms(0700));
  fs::remove_all(root / "data");
  // After the data home is removed again, a shortcut with no group still makes the folders.
  EXPECT_TRUE(link.CREATEMENU(u"Direkt", u"Z:\\usr\\bin\\editor"));
  EXPECT_TRUE(fs::exists(root / "data" / "applications" / "Direkt.desktop"));
  // A group nested deeper than one level below the programs folder is still not made.
  EXPECT_FALSE(link.CREATEMENU(u"Editor", u"Z:\\usr\\bin\\editor", u"", u"Eins\\Zwei"));
  EXPECT_FALSE(fs::exists(root / "data" / "applications" / "Eins"));
}

TEST_F(APILink, MenuAndDesktopShortcuts) {
  fs::create_directories(root / "data" / "applications");
  link.CREATEMENU(u"Editor", u"Z:\\usr\\bin\\editor", u"-n", u"Tools");
  const fs::path menu = root / "data" / "applications" / "Tools" / "Editor.desktop";
  ASSERT_TRUE(fs::exists(menu));
  EXPECT_TRUE(validates(menu));
  link.CREATEMENU(u"Direkt", u"Z:\\usr\\bin\\editor");
  EXPECT_TRUE(fs::exists(root / "data" / "applications" / "Direkt.desktop"));
  // Groups that climb out, are absolute, name a drive or hold a control character are all refused.
  for (const Text group :
       {u"..\\..\\config\\autostart", u"Tools\\..\\..", u"\\abs", u"/abs", u"Z:\\abs", u"tab\tx"}) {
    EXPECT_FALSE(link.CREATEMENU(u"Editor", u"Z:\\usr\\bin\\editor", u"", group)) << toUtf8(group);
  }
  // The autostart folder two levels up is never reached.
  EXPECT_FALSE(fs::exists(root / "config"));
  EXPECT_FALSE(fs::exists(root / "abs"));
  // The quoted Windows argument becomes one argument with its backslashes intact.
  link.CREATEDESKTOP(u"Notizen", u"Z:\\opt\\vix\\Notizen.exe", u"\"C:\\Daten\\a b.txt\"");
  const fs::path desk = root / "home" / "Desktop" / "Notizen.desktop";
  ASSERT_TRUE(fs::exists(desk));
  EXPECT_EQ(parseExec(readEntry(desk)["Exec"]),
            (std::vector<std::string>{"/opt/vix/Notizen.exe", "C:\\Daten\\a b.txt"}));
}

TEST_F(APILink, NamesThatLeadElsewhereAreRefusedInEveryFolder) {
  // The application ids the starter passes in may come from anywhere: none may reach
  // another folder, such as the autostart folder two levels up.
  fs::create_directories(root / "a" / "b" / "links");
  const fs::path links = root / "a" / "b" / "links";
  // The same folder in four spellings: Windows form and native form, each with and without a
  // closing separator.
  const Text folders[] = {win(links), win(links) + u"\\", fromUtf8(links.string()),
                          fromUtf8(links.string() + "/")};
  // The names hold separators of either kind, "..", control characters, NUL and DEL, or are empty.
  // "Dots..Dir" shows that any ".." is refused, not only one that climbs.
  const Text names[] = {u"..\\..\\escape",
                        u"../../escape",
                        u"..",
                        u"..\\x",
                        u"x\\..",
                        u"Dots..Dir",
                        u"sub\\name",
                        u"sub/name",
                        u"\\root",
                        u"/root",
                        u"tab\tname",
                        u"line\nbreak",
                        u"cr\rname",
                        Text(u"nul") + char16_t(0) + u"x",
                        u"del\x7f",
                        u""};
  for (const Text& folder : folders) {
    for (const Text& name : names) {
      SCOPED_TRACE(toUtf8(folder) + " + " + toUtf8(name));
      EXPECT_FALSE(link.CREATE(folder, name, u"Z:\\usr\\bin\\editor"));
    }
  }
  // Nothing at all was written, in the folder or anywhere around it.
  std::set<std::string> found;
  // The recursive listing shows that only the fixture's folders exist, so no refused name wrote
  // anything anywhere below root.
  for (const auto& entry : fs::recursive_directory_iterator(root)) found.insert(entry.path().string());
  EXPECT_EQ(found, (std::set<std::string>{(root / "a").string(), (root / "a" / "b").string(), links.string(),
                                          (root / "home").string(), (root / "home" / "Desktop").string()}));
}

TEST_F(APILink, NativeAndWindowsFoldersReachTheSameFolder) {
  // The blank in the folder's name checks that native paths are not split.
  const fs::path links = root / "native form";
  struct Case {
    Text folder;
    const char* made;  // the folder the shortcut lands in, below root
  } cases[] = {
      {fromUtf8(links.string()), "native form"},
      {fromUtf8(links.string() + "/"), "native form"},
      {fromUtf8(links.string()) + u"\\", "native form"},  // a native folder after PATHNORM
      {win(links), "native form"},
      {win(links) + u"\\", "native form"},
      {fromUtf8((root / "neu").string()), "neu"},  // made one level deep, in native form too
      {win(root / "neu2"), "neu2"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.folder));
    const Text name = u"Verknüpfung " + Text(1, char16_t(u'A' + n++));
    EXPECT_TRUE(link.CREATE(c.folder, name, u"Z:\\usr\\bin\\editor", u"-n"));
    const fs::path file = root / c.made / (toUtf8(name) + ".desktop");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(parseExec(readEntry(file)["Exec"]), (std::vector<std::string>{"/usr/bin/editor", "-n"}));
  }
  // No name below root holds a backslash, so a native folder given with one is not taken as a
  // literal folder name.
  for (const auto& entry : fs::directory_iterator(root)) {
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
  }
}

TEST_F(APILink, AMissingDesktopIsNamedAndMadeByItsFirstShortcut) {
  fs::remove_all(root / "home" / "Desktop");
  // The desktop is named before it exists.
  EXPECT_EQ(link.DESKTOP(), win(root / "home" / "Desktop") + u"\\");
  // The folder service and the link service answer the same desktop.
  EXPECT_EQ(API().FOLDER().DESKTOP(), link.DESKTOP());
  EXPECT_TRUE(link.CREATEDESKTOP(u"Notizen", u"Z:\\opt\\vix\\VixStarter.exe", u"Notizen"));
  EXPECT_TRUE(fs::exists(root / "home" / "Desktop" / "Notizen.desktop"));
  // The XDG desktop of user-dirs.dirs is the one made, and only that one level.
  fs::create_directories(root / "config");
  // The file is written after DESKTOP was first asked for, and the next answer uses it, so the
  // desktop is read afresh on each call.
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  EXPECT_EQ(link.DESKTOP(), win(root / "home" / "Schreibtisch") + u"\\");
  EXPECT_TRUE(link.CREATEDESKTOP(u"Notizen", u"Z:\\opt\\vix\\VixStarter.exe"));
  EXPECT_TRUE(fs::exists(root / "home" / "Schreibtisch" / "Notizen.desktop"));
  // A shortcut that cannot be written is reported.
  std::ofstream(root / "home" / "Blockiert") << "a file, no folder";
  // The stream truncates the file, replacing the Schreibtisch entry with a path that is a plain
  // file.
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Blockiert\"\n";
  EXPECT_FALSE(link.CREATEDESKTOP(u"Notizen", u"Z:\\opt\\vix\\VixStarter.exe"));
  // Here too a missing parent makes CREATE return false.
  EXPECT_FALSE(link.CREATE(win(root / "fehlt" / "zwei"), u"Editor", u"Z:\\usr\\bin\\editor"));
}

TEST(APILinkValues, StringValueEscapes) {
  // A leading blank becomes "\s", and a backslash, newline, tab and carriage return each become
  // their two-character escape.
  EXPECT_EQ(desktopStringValue(" a\\b\nc\td\r"), "\\sa\\\\b\\nc\\td\\r");
}

TEST(APILinkValues, TheProgramIsQuotedOnlyWhenItsPathNeedsIt) {
  struct Case {
    const char* program;
    // Each argument is quoted; "%" is doubled and a backslash doubled, so the launcher restores
    // "a\"b", "%" and "\".
    const char* exec;  // with the arguments "a\"b", "%" and "\"
  } cases[] = {
      {"/usr/bin/editor", R"e(/usr/bin/editor "a\"b" "%%" "\\")e"},
      {"/opt/\xC3\xBC-1.0/x+y,z=w@",
       "/opt/\xC3\xBC"
       R"e(-1.0/x+y,z=w@ "a\"b" "%%" "\\")e"},
      {"/bin/x y", R"e("/bin/x y" "a\"b" "%%" "\\")e"},
      {"/bin/x\ty", "\"/bin/x\ty\" \"a\\\"b\" \"%%\" \"\\\\\""},
      {"/opt/$x`y`", R"e("/opt/\$x\`y\`" "a\"b" "%%" "\\")e"},
      {"/opt/a\\b", R"e("/opt/a\\b" "a\"b" "%%" "\\")e"},
      {"/opt/it's", R"e("/opt/it's" "a\"b" "%%" "\\")e"},
      {"/opt/a;b", R"e("/opt/a;b" "a\"b" "%%" "\\")e"},
      {"/opt/(x86)", R"e("/opt/(x86)" "a\"b" "%%" "\\")e"},
      {"/opt/~a", R"e("/opt/~a" "a\"b" "%%" "\\")e"},
      {"/opt/#1", R"e("/opt/#1" "a\"b" "%%" "\\")e"},
      {"/opt/a*?", R"e("/opt/a*?" "a\"b" "%%" "\\")e"},
      {"/opt/<a>|&", R"e("/opt/<a>|&" "a\"b" "%%" "\\")e"},
      // GIO finds env, where it would look for the program under its escaped name.
      {"/opt/100%/x", R"e(env /opt/100%%/x "a\"b" "%%" "\\")e"},
      {"/opt/100% sicher/x", R"e(env "/opt/100%% sicher/x" "a\"b" "%%" "\\")e"},
      // env would take the word for a variable.
      {"/opt/a=100%/x", R"e(/opt/a=100%%/x "a\"b" "%%" "\\")e"},
  };
  for (const Case& c : cases) {
    // The arguments are fixed, so only the program's quoting and prefix change between cases.
    EXPECT_EQ(desktopExecLine(c.program, {"a\"b", "%", "\\"}), c.exec) << c.program;
  }
}
