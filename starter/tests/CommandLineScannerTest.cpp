// The command-line scanner, the typing of unquoted values and the raw word tests.
#include "starter/flow/CommandLineScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Locale.h"
#include "platform/winpath/CommandLine.h"

using namespace vix;

using namespace vix::starter;

namespace {

// The entries in list order as "NAME=value" with the value's type: b (Boolean), n (number),
// d (date), t (text).
std::string scanned(const char* pLine) {
  // Walks entries 1 through Count and reads each value back by its entry's name; a name given
  // twice keeps one entry, as "-A 1 -A 2" shows below.
  cls_PropertyList list;
  CommandLineScanner::scan(fromUtf8(pLine), list);
  std::string out;
  for (int32_t i = 1; i <= list.Count(); ++i) {
    const auto entry = list.ITEM(i);
    const Variant value = list.value(entry->NAME());
    std::string typed;
    switch (value.varType()) {
      case vtBoolean:
        typed = value.toBool() ? "b:True" : "b:False";
        break;
      case vtDouble:
        typed = "n:" + toUtf8(formatDouble(value.toDouble()));
        break;
      case vtDate:
        typed = "d:" + toUtf8(formatDate(value.toDate().serial));
        break;
      case vtString:
        typed = "t:" + toUtf8(value.text());
        break;
      default:
        // Any other variant type prints as "?" with its number, so it fails visibly against every
        // expected string.
        typed = "?" + std::to_string(value.varType());
    }
    out += (out.empty() ? "" : " | ") + toUtf8(entry->NAME()) + "=" + typed;
  }
  return out;
}

struct ScanCase {
  const char* line;
  const char* entries;
};

class CommandScanner : public ::testing::TestWithParam<ScanCase> {
 protected:
  // German locale for each case: doubles print with a decimal comma, so 24.12 reads back as
  // "24,12".
  void SetUp() override { LocaleProfile::use(LocaleProfile::german()); }
};

TEST_P(CommandScanner, StoresTheEntries) {
  EXPECT_EQ(scanned(GetParam().line), GetParam().entries) << GetParam().line;
}

// Traced rules: a switch starts with "-" or "/", its name is upper-cased, and without a value it
// becomes True. A value follows "=" or a blank; a quoted one is always text, an unquoted one is
// typed by hValue. An unquoted bare word gets the empty name, a quoted one FILE, and a repeated
// name keeps its last value. In "-X=-5" the "-5" becomes a second switch named 5, "--" is a switch
// with the empty name, and a lone "-" adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandScanner,
    ::testing::Values(ScanCase{"", ""}, ScanCase{"   ", ""}, ScanCase{"-DELAY=5", "DELAY=n:5"},
                      ScanCase{"-DELAY 5", "DELAY=n:5"}, ScanCase{"-DELAY=\"5\"", "DELAY=t:5"},
                      ScanCase{"-DELAY '5'", "DELAY=t:5"}, ScanCase{"-A -B", "A=b:True | B=b:True"},
                      ScanCase{"-A-B", "A=b:True | =t:B"},
                      ScanCase{"Notizen -WAIT", "=t:Notizen | WAIT=b:True"},
                      ScanCase{"\"C:\\Eigene Dateien\\Brief.vxn\" -X",
                               "FILE=t:C:\\Eigene Dateien\\Brief.vxn | X=b:True"},
                      ScanCase{"-X \"zwei Wörter\"", "X=t:zwei Wörter"}, ScanCase{"-A=", "A=t:"},
                      ScanCase{"-X=-5", "X=b:True | 5=b:True"}, ScanCase{"/force -FORCE=2", "FORCE=n:2"},
                      ScanCase{"/A\t/B", "A=b:True | B=b:True"}, ScanCase{"-force", "FORCE=b:True"},
                      // A double quote between items without a partner is ignored.
                      ScanCase{"\" -X app", "X=t:app"}, ScanCase{"app \"", "=t:app"},
                      // Unclosed quotes of both kinds inside a value take the rest of the line.
                      ScanCase{"-X \"C:\\Eigene Dateien -Y", "X=t:C:\\Eigene Dateien -Y"},
                      ScanCase{"-X 'a b  ", "X=t:a b"}, ScanCase{"-X \"", "X=t:"},
                      // The quote keeps the other kind inside it.
                      ScanCase{"-X \"it's\" -Y 'say \"hi\"'", "X=t:it's | Y=t:say \"hi\""},
                      // Values: "=" inside a value is dropped, a value ends at "-".
                      ScanCase{"-A=b=c", "A=t:bc"}, ScanCase{"-D 2010-01-01", "D=n:2010 | 01=b:True | =n:1"},
                      ScanCase{"-D=24.12.2026", "D=n:24,12"}, ScanCase{"-T=00:30:00", "T=d:00:30:00"},
                      ScanCase{"-V true -W FALSE", "V=b:True | W=b:False"},
                      ScanCase{"Notizen -A 1 -A 2", "=t:Notizen | A=n:2"}, ScanCase{"--", "=b:True"},
                      ScanCase{"-", ""}, ScanCase{"- A", "A=b:True"}));

struct ValueCase {
  const char* text;
  const char* typed;
};

// hValue traced: true and false in any case become Booleans. Otherwise the leading number is read
// after blanks, so "12abc" gives 12 and "2010-01-01" 2010. A value whose leading number is zero
// stays text ("00", "0.0"), except the single "0" and a nonzero time such as "00:30:00". The
// overflowing "1e999" and the empty string stay text too.
TEST(CommandScannerValue, TypesUnquotedValues) {
  LocaleProfile::use(LocaleProfile::german());
  const ValueCase cases[] = {
      {"TRUE", "b:True"},
      {"true", "b:True"},
      {"True", "b:True"},
      {"false", "b:False"},
      {"0", "n:0"},
      {"abc", "t:abc"},
      {"2010-01-01", "n:2010"},
      {"12abc", "n:12"},
      {" 7", "n:7"},
      {"1.5", "n:1,5"},
      {"0.0", "t:0.0"},
      {"00", "t:00"},
      // A date counts only where the leading number is zero.
      {"24.12.2026", "n:24,12"},
      {"10:30:00", "n:10"},
      {"00:30:00", "d:00:30:00"},
      {"00:00:00", "t:00:00:00"},
      {"", "t:"},
      {"1e999", "t:1e999"},
  };
  for (const ValueCase& c : cases) {
    const Variant value = CommandLineScanner::hValue(fromUtf8(c.text));
    std::string typed;
    if (value.varType() == vtBoolean) typed = value.toBool() ? "b:True" : "b:False";
    if (value.varType() == vtDouble) typed = "n:" + toUtf8(formatDouble(value.toDouble()));
    if (value.varType() == vtDate) typed = "d:" + toUtf8(formatDate(value.toDate().serial));
    if (value.varType() == vtString) typed = "t:" + toUtf8(value.text());
    EXPECT_EQ(typed, c.typed) << c.text;
  }
}

// contains is a case-insensitive substring test that skips only closed double-quoted spans, so
// "-SYNCHRON" and "x-installerx" still match.
TEST(CommandScannerWords, SkipTextInsideDoubleQuotes) {
  struct Case {
    const char* line;
    const char* word;
    bool found;
  };
  const Case cases[] = {
      {"Notizen -sync", "-SYNC", true},
      {"Notizen -SYNCHRON", "-SYNC", true},  // still a substring test outside quotes
      {"Notizen -a=x-installerx", "-INSTALLER", true},
      {"\"D:\\-SYNC\\Brief.vxn\"", "-SYNC", false},
      {"\"D:\\nixtal.vxn\" -X", "NIXTAL", false},
      {"\"a\" -SILENT \"b\"", "-SILENT", true},
      {"\"a\"-QUIET", "-QUIET", true},
      {"\"-DEV", "-DEV", true},  // a quote without a partner hides nothing
      {"-X \"a\" \"b -DEV\"", "-DEV", false},
      {"-X 'it -DEV'", "-DEV", true},  // single quotes hide nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineScanner::contains(fromUtf8(c.line), fromUtf8(c.word)), c.found) << c.line;
  }
  // unquoted replaces each closed double-quoted span with one blank and keeps an unpaired quote:
  // the "b" pair becomes a blank between a and c, and the lone quote before d remains.
  EXPECT_EQ(CommandLineScanner::unquoted(u"a\"b\"c\"d"), u"a c\"d");
}

// after returns the upper-cased rest of the line behind the word's first occurrence outside double
// quotes, quotes included. It is empty when the word occurs only inside quotes or nothing follows
// it.
TEST(CommandScannerWords, TextAfterTheFirstWordOutsideQuotes) {
  EXPECT_EQ(CommandLineScanner::after(u"-localroot \"C:\\Mein Ordner\" x", u"-LOCALROOT "),
            u"\"C:\\MEIN ORDNER\" X");
  EXPECT_EQ(CommandLineScanner::after(u"\"x -BASEPATH y\" -basepathC:\\V", u"-BASEPATH"), u"C:\\V");
  EXPECT_EQ(CommandLineScanner::after(u"\"x -BASEPATH y\"", u"-BASEPATH"), u"");
  EXPECT_EQ(CommandLineScanner::after(u"-LOCALROOT", u"-LOCALROOT "), u"");
  EXPECT_EQ(CommandLineScanner::after(u"-LOCALROOT\"a b\"", u"-LOCALROOT"), u"\"A B\"");
}

}  // namespace

// Argument vectors as a Linux shell hands them over: the command line rebuilt from them reads
// back with the intended entries, and no word inside a name switches the starter's mode.
TEST(CommandScannerShell, RebuiltArgumentVectorsReadBackAsIntended) {
  // processCommandLine rebuilds one line from the vector. The read-back shows that the paths, the
  // names holding a dash and "-5" return as text values, and a second bare word returns under the
  // name FILE, while the switches stay switches.
  LocaleProfile::use(LocaleProfile::german());
  struct Case {
    std::vector<const char*> argv;
    const char* entries;
    bool installer;  // the raw word tests find "-INSTALLER" or "-SYNC"
  };
  const Case cases[] = {
      {{"-SILENT", "Notizen", "notes-sync.txt"}, "SILENT=t:Notizen | FILE=t:notes-sync.txt", false},
      {{"Notizen", "plan-installer.txt"}, "=t:Notizen | FILE=t:plan-installer.txt", false},
      {{"Notizen", "a-dev.txt", "-WAIT"}, "=t:Notizen | FILE=t:a-dev.txt | WAIT=b:True", false},
      {{"Notizen", "/home/u/notes -sync.txt"}, "=t:Notizen | FILE=t:/home/u/notes -sync.txt", false},
      {{"-INSTALLER", "-SYNC", "-SOURCE", "/media/stick/Suite/", "-TARGET", "/abs/dst/"},
       "INSTALLER=b:True | SYNC=b:True | SOURCE=t:/media/stick/Suite/ | TARGET=t:/abs/dst/",
       true},
      {{"-SOURCE=/media/stick/", "-SYNC"}, "SOURCE=t:/media/stick/ | SYNC=b:True", true},
      {{"-DELAY", "5", "Notizen"}, "DELAY=n:5 | =t:Notizen", false},
      {{"-DELAY=5"}, "DELAY=n:5", false},
      {{"-DELAY", "-5"}, "DELAY=t:-5", false},
      {{"-TARGET", "/srv/Vix Suite/"}, "TARGET=t:/srv/Vix Suite/", false},
  };
  for (const Case& c : cases) {
    // The program name goes first, as argv[0] does from a shell; it appears in no expected entry.
    std::vector<const char*> argv = {"VixStarter.exe"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    const Text line = processCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(scanned(toUtf8(line).c_str()), c.entries) << toUtf8(line);
    // True only for vectors whose own words are "-INSTALLER" or "-SYNC". The same letters inside a
    // file name, even after a blank as in "notes -sync.txt", are not found.
    EXPECT_EQ(
        CommandLineScanner::contains(line, u"-INSTALLER") || CommandLineScanner::contains(line, u"-SYNC"),
        c.installer)
        << toUtf8(line);
  }
}
